/*
 * Maintains a mesh as a vertex list plus triangle indices, and converts it to and from a flat
 * stream of triangles. Going through the stream and back unshares vertices, so a quad returns with
 * six instead of four.
 */
#include "engine/ui/MeshBuilder.h"

#include <stdexcept>
#include <string>

namespace quill::engine::ui {

void MeshBuilder::AddTriangle(int a, int b, int c) {
  const auto n = static_cast<long long>(vertices_.size());
  for (int i : {a, b, c}) {
    // All three indices are checked before the insert, so a refused triangle leaves the mesh
    // unchanged.
    if (i < 0 || i >= n)
      throw std::out_of_range("MeshBuilder: triangle index " + std::to_string(i) +
                              " names no vertex (0.." + std::to_string(n - 1) + ")");
  }
  indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::AddQuad(const UIVertex& v0, const UIVertex& v1, const UIVertex& v2,
                          const UIVertex& v3) {
  const int start = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), {v0, v1, v2, v3});
  // Indices are offset by the vertices already present: a second quad gets 4, 5, 6 and 6, 7, 4.
  indices_.insert(indices_.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void MeshBuilder::Reserve(std::size_t vertices, std::size_t indices) {
  vertices_.reserve(vertices);
  indices_.reserve(indices);
}

void MeshBuilder::GetTriangleStream(std::vector<UIVertex>& out) const {
  out.clear();
  out.reserve(indices_.size());
  for (int i : indices_) out.push_back(vertices_[static_cast<std::size_t>(i)]);
}

void MeshBuilder::SetTriangleStream(const std::vector<UIVertex>& stream) {
  Clear();
  // Rounds down to whole triangles: 8 vertices keep 6.
  const std::size_t usable = stream.size() - stream.size() % 3;
  vertices_.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(usable));
  indices_.resize(usable);
  for (std::size_t i = 0; i < usable; ++i) indices_[i] = static_cast<int>(i);
}

}  // namespace quill::engine::ui
