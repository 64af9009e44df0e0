#pragma once
// The GPU's copies of the world's meshes: one vertex array (attribute blocks one after
// another in one buffer) and one index buffer each, made on first use and sent again when
// the mesh's version changes. A mesh is known by its address and a weak reference, as
// textures are; copies not drawn for a while are dropped. A mesh whose triangles name
// vertices it does not have, or whose attributes do not match its positions, is logged
// once and not drawn.

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render/DrawItem.h"

namespace quill::render {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  std::uint32_t indexCount = 0;
  // The highest joint any vertex names (-1 without joints).
  int highestJoint = -1;
};

class MeshCache {
 public:
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  void Reset(bool contextAlive);
  // The GPU mesh, or null when the mesh cannot be drawn.
  const GpuMesh* Get(const std::shared_ptr<const MeshData>& mesh);
  void EndFrame(int frames = 300);
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    GpuMesh gpu;
    std::weak_ptr<const MeshData> source;
    std::uint64_t version = 0;
    bool refused = false;
    std::uint64_t lastUsed = 0;
  };
  static bool Upload(const MeshData& mesh, GpuMesh& gpu, std::string& error);
  static void Delete(GpuMesh& gpu);

  std::uint64_t frame_ = 0;
  std::unordered_map<const MeshData*, Entry> entries_;
};

}  // namespace quill::render
