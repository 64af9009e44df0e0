/*
 * Builds and edits triangle meshes whose vertex attributes lie in parallel arrays, each either
 * empty or with one entry a vertex. All indices sit in one list, triangles_, which subMeshes_ cuts
 * into ranges of a start and a count. Incoming indices are checked against the vertices present,
 * so vertices have to be added before the triangles that name them. New triangles go at the end of
 * the list, where the last range can grow without moving another.
 */
#include "engine/world/Mesh.h"

#include <stdexcept>
#include <string>

namespace quill::engine {

namespace {

void CheckIndices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
  if (indices.size() % 3 != 0)
    throw std::invalid_argument("triangle indices come in threes, not " +
                                std::to_string(indices.size()));
  for (std::uint32_t i : indices) {
    if (i >= vertexCount)
      throw std::invalid_argument("triangle index " + std::to_string(i) + " names no vertex (" +
                                  std::to_string(vertexCount) + " vertices)");
  }
}

// An array this mesh lacks but the appended one has gets defaults for the vertices
// before it, so every present array keeps one entry a vertex.
template <class T>
void Pad(std::vector<T>& mine, const std::vector<T>& theirs, std::size_t before, std::size_t after,
         const T& fallback) {
  if (mine.empty() && theirs.empty()) return;
  mine.resize(before, fallback);
  // With 4 vertices before and 7 after, an array of 3 is appended as it is; one of any other
  // length is ignored and the 3 new entries get the fallback.
  if (theirs.size() + before == after) {
    mine.insert(mine.end(), theirs.begin(), theirs.end());
  } else {
    mine.resize(after, fallback);
  }
}

}  // namespace

void Mesh::SetTriangles(std::vector<std::uint32_t> indices) {
  // Checked before anything is assigned, so a throw leaves the old triangles in place.
  CheckIndices(indices, vertices.size());
  // The count is read before the move below empties `indices`.
  subMeshes_ = {{0, indices.size()}};
  triangles_ = std::move(indices);
  MarkChanged();
}

void Mesh::AddSubMesh(const std::vector<std::uint32_t>& indices) {
  CheckIndices(indices, vertices.size());
  // The range is recorded before the insert, while the list's size is still the new start: 3
  // indices added after 6 give {6, 3}.
  subMeshes_.push_back({triangles_.size(), indices.size()});
  triangles_.insert(triangles_.end(), indices.begin(), indices.end());
  MarkChanged();
}

std::vector<std::uint32_t> Mesh::GetTriangles(std::size_t subMesh) const {
  if (subMesh >= subMeshes_.size()) return {};
  const SubMesh& s = subMeshes_[subMesh];
  return {triangles_.begin() + static_cast<std::ptrdiff_t>(s.firstIndex),
          triangles_.begin() + static_cast<std::ptrdiff_t>(s.firstIndex + s.indexCount)};
}

void Mesh::AddVert(Vector3 position, Color color, Vector2 texCoord) {
  // Arrays left empty so far are filled first, so a mesh keeps one entry a vertex.
  const std::size_t n = vertices.size();
  colors.resize(n, Color::white());
  uv.resize(n);
  vertices.push_back(position);
  colors.push_back(color);
  uv.push_back(texCoord);
  // Optional arrays grow only if already in use; an empty one stays absent.
  if (!normals.empty()) normals.push_back(Vector3(0, 0, -1));
  if (!uv2.empty()) uv2.push_back({});
  if (!boneWeights.empty()) boneWeights.push_back({});
  bounds_.Encapsulate(position);
  MarkChanged();
}

void Mesh::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  CheckIndices({a, b, c}, vertices.size());
  if (subMeshes_.empty()) subMeshes_.push_back({triangles_.size(), 0});
  triangles_.insert(triangles_.end(), {a, b, c});
  subMeshes_.back().indexCount += 3;
  MarkChanged();
}

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  uv2.clear();
  colors.clear();
  boneWeights.clear();
  bindposes.clear();
  triangles_.clear();
  subMeshes_.clear();
  bounds_ = {};
  MarkChanged();
}

void Mesh::Append(const Mesh& other, const Matrix4x4& m) {
  const std::size_t before = vertices.size();
  const std::size_t added = other.vertices.size();
  // Tested before the first push, so a refused append changes nothing.
  if (before + added > kMaxVertices)
    throw std::length_error("a mesh holds at most " + std::to_string(kMaxVertices) + " vertices");
  for (Vector3 v : other.vertices) vertices.push_back(m.MultiplyPoint3x4(v));
  std::vector<Vector3> moved;
  if (other.normals.size() == added) {
    moved.reserve(added);
    // Normals are directions, so they go through MultiplyVector, without the translation that
    // points get.
    for (Vector3 n : other.normals) moved.push_back(m.MultiplyVector(n).normalized());
  }
  Pad(normals, moved, before, before + added, Vector3(0, 1, 0));
  Pad(uv, other.uv, before, before + added, Vector2());
  Pad(uv2, other.uv2, before, before + added, Vector2());
  Pad(colors, other.colors, before, before + added, Color::white());
  Pad(boneWeights, other.boneWeights, before, before + added, BoneWeight());
  if (subMeshes_.empty()) subMeshes_.push_back({triangles_.size(), 0});
  // The other mesh's indices count from its own first vertex: with 4 vertices here before, its
  // index 2 becomes 6. Its submeshes all merge into this mesh's last one.
  for (std::uint32_t i : other.triangles_)
    triangles_.push_back(static_cast<std::uint32_t>(before) + i);
  subMeshes_.back().indexCount += other.triangles_.size();
  RecalculateBounds();
}

bool Mesh::IsConsistent() const {
  const std::size_t n = vertices.size();
  auto fits = [n](const auto& a) { return a.empty() || a.size() == n; };
  if (!fits(normals) || !fits(uv) || !fits(uv2) || !fits(colors) || !fits(boneWeights))
    return false;
  for (std::uint32_t i : triangles_) {
    if (i >= n) return false;
  }
  return true;
}

void Mesh::RecalculateBounds() {
  // Starting afresh lets the bounds shrink, which AddVert's Encapsulate alone cannot do.
  bounds_ = {};
  for (Vector3 v : vertices) bounds_.Encapsulate(v);
  MarkChanged();
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3());
  // Written as t + 2 < size because size - 2 would wrap round on an empty list.
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const std::uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    // Clockwise front faces, as the engine's left-handed space sees them.
    Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    // The cross product's length is twice the triangle's area, so larger triangles weigh more in a
    // shared vertex's normal. Corners (0,0,0), (0,1,0), (1,0,0) add (0,0,-1) to each.
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) n = n.normalized();
  MarkChanged();
}

}  // namespace quill::engine
