#pragma once
// The world's part of a frame: each camera in turn clears its rectangle as its flags say
// and draws the draw items its culling mask sees, opaque ones front to back with depth
// writes, then transparent ones back to front, blended, testing depth but not writing it;
// ties go by sorting order first and scene order last. Skinned items bend their meshes on
// the GPU with their joint matrices, sent once a frame in one uniform buffer.

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "render/DrawItem.h"
#include "render/UIBatch.h"

namespace quill::render {

class MeshCache;
class ShaderLibrary;
class ShaderProgram;
class TextureCache;
struct GpuMesh;
struct ShaderDefinition;

struct CameraView {
  ScissorRect viewport;  // pixels from the lower left of the target
  bool clearColor = true;
  bool clearDepth = true;
  engine::Color background = engine::Color::black();
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  engine::Matrix4x4 view;        // world to view: x right, y up, z forward
  engine::Matrix4x4 projection;  // view to GL's clip space
};

// The one directional light of the lit shaders: the direction it shines in (world
// space), its colour and the ambient light.
struct WorldLight {
  engine::Vector3 direction{0.25f, -0.5f, 1.0f};
  engine::Color color{0.8f, 0.8f, 0.8f, 1};
  engine::Color ambient{0.3f, 0.3f, 0.3f, 1};
};

struct WorldResources {
  ShaderLibrary& shaders;
  TextureCache& textures;
  MeshCache& meshes;
  GLuint smoothSampler;  // linear, repeating
  GLuint pointSampler;   // nearest, clamped
  WorldLight light;
};

class WorldPass {
 public:
  WorldPass() = default;
  ~WorldPass();
  WorldPass(const WorldPass&) = delete;
  WorldPass& operator=(const WorldPass&) = delete;

  void Reset(bool contextAlive);
  // Draws `count` items of `items` through `cameras` (in order) into the bound target.
  void Draw(const std::vector<CameraView>& cameras, const std::vector<DrawItem>& items,
            std::size_t count, WorldResources& resources);
  int drawCalls() const noexcept { return drawCalls_; }
  int triangles() const noexcept { return triangles_; }
  // Bytes between two items' joint blocks in the joint buffer.
  static GLsizeiptr JointStride(int alignment);

 private:
  struct Sorted {
    std::uint32_t item;
    float depth;
  };
  void UploadJoints(const std::vector<DrawItem>& items, std::size_t count);
  void DrawCamera(const CameraView& camera, const std::vector<DrawItem>& items, std::size_t count,
                  WorldResources& resources);
  void DrawOne(const DrawItem& item, std::uint32_t index, const CameraView& camera,
               WorldResources& resources);
  void SetProperties(ShaderProgram& program, const ShaderDefinition& definition,
                     const DrawItem& item, WorldResources& resources);
  bool Skinnable(const DrawItem& item, const GpuMesh& mesh);

  GLuint jointBuffer_ = 0;
  GLsizeiptr jointStride_ = 0;
  std::vector<std::uint8_t> jointBytes_;
  std::vector<std::int32_t> jointSlot_;  // per item, -1 when not skinned
  std::vector<Sorted> opaque_, transparent_;
  std::vector<GLuint> cameraProgram_;  // programs that have this camera's matrices
  std::unordered_set<const MeshData*> warned_;
  int drawCalls_ = 0;
  int triangles_ = 0;
};

}  // namespace quill::render
