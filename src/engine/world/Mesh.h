#pragma once
// A mesh in its object's local space: per-vertex positions, normals, two sets of texture
// coordinates, colours and up to four joints with weights, triangles in sub-meshes (one
// per material of the renderer), and the inverse bind matrices of its skin. Every array
// but positions may be empty (absent); a present one has one entry per vertex.
//
// Texture coordinates have v growing upwards (0 at the bottom row of the picture), the
// way the renderer reads them. A mesh is a value: a renderer walks these arrays straight
// into vertex buffers, and `version()` grows with every change so it knows when to upload
// again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/world/Bounds.h"

namespace quill::engine {

struct BoneWeight {
  std::array<std::uint16_t, 4> joints{};
  std::array<float, 4> weights{};  // summing to 1 for a skinned vertex
};

struct SubMesh {
  std::size_t firstIndex = 0;  // into triangles()
  std::size_t indexCount = 0;  // a multiple of three
};

class Mesh {
 public:
  static constexpr std::string_view kRefKind = "Mesh";
  // Far more than any game model, and small enough that vertex indices fit 32 bits with
  // room to spare: models declaring more are refused before anything is read.
  static constexpr std::size_t kMaxVertices = 1u << 22;
  static constexpr std::size_t kMaxIndices = 3u * (1u << 22);

  std::string name;

  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Vector2> uv2;
  std::vector<Color> colors;
  std::vector<BoneWeight> boneWeights;
  // Mesh space to each joint's space, by joint index of boneWeights.
  std::vector<Matrix4x4> bindposes;

  std::size_t vertexCount() const noexcept { return vertices.size(); }
  const std::vector<std::uint32_t>& triangles() const noexcept { return triangles_; }
  const std::vector<SubMesh>& subMeshes() const noexcept { return subMeshes_; }
  std::size_t subMeshCount() const noexcept { return subMeshes_.size(); }

  // One sub-mesh with these triangles. Indices must name existing vertices and come in
  // threes (std::invalid_argument otherwise).
  void SetTriangles(std::vector<std::uint32_t> indices);
  // Appends a sub-mesh.
  void AddSubMesh(const std::vector<std::uint32_t>& indices);
  // The indices of one sub-mesh.
  std::vector<std::uint32_t> GetTriangles(std::size_t subMesh) const;

  // Building a mesh vertex by vertex (effects that lay out quads): a position with its
  // colour and texture coordinates, and triangles of the last sub-mesh.
  void AddVert(Vector3 position, Color color, Vector2 texCoord);
  void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  void Clear();

  // Appends `other` moved by `m` (positions and normals), its triangles into this mesh's
  // last sub-mesh (made when there is none). Arrays only one side has are filled with
  // defaults (normal up, uv 0, white, no joints) so every array keeps one entry a vertex.
  void Append(const Mesh& other, const Matrix4x4& m);

  // Whether every present array has one entry a vertex and every index names a vertex.
  bool IsConsistent() const;

  const Bounds& bounds() const noexcept { return bounds_; }
  void RecalculateBounds();
  void RecalculateNormals();

  // Grows with every change made through the functions above; code that edits the arrays
  // directly calls MarkChanged().
  std::uint64_t version() const noexcept { return version_; }
  void MarkChanged() noexcept { ++version_; }

 private:
  std::vector<std::uint32_t> triangles_;
  std::vector<SubMesh> subMeshes_;
  Bounds bounds_;
  std::uint64_t version_ = 1;
};

}  // namespace quill::engine
