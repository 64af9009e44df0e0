#pragma once
// The mesh a UI graphic hands to the renderer: vertices (position in the graphic's local
// space, colour, texture coordinates) and triangles. A graphic fills it when it is dirty,
// then every mesh modifier on its object edits it in order. Quads are four vertices and
// the triangles (0,1,2) and (2,3,0); modifiers that work per triangle read and write the
// triangle stream (six vertices per quad, triangle by triangle).

#include <cstddef>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quill::engine::ui {

struct UIVertex {
  Vector3 position;
  Color color = Color::white();
  Vector2 uv;
};

class MeshBuilder {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  std::size_t vertexCount() const noexcept { return vertices_.size(); }
  std::size_t indexCount() const noexcept { return indices_.size(); }
  const std::vector<UIVertex>& vertices() const noexcept { return vertices_; }
  const std::vector<int>& indices() const noexcept { return indices_; }
  UIVertex& vertex(std::size_t index) { return vertices_.at(index); }
  const UIVertex& vertex(std::size_t index) const { return vertices_.at(index); }

  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddVert(Vector3 position, Color color, Vector2 uv) {
    vertices_.push_back({position, color, uv});
  }
  // Indices must name vertices already added; others are refused (std::out_of_range).
  void AddTriangle(int a, int b, int c);
  // Four vertices, lower-left, upper-left, upper-right, lower-right, and their two triangles.
  void AddQuad(const UIVertex& v0, const UIVertex& v1, const UIVertex& v2, const UIVertex& v3);
  void Reserve(std::size_t vertices, std::size_t indices);

  // Every triangle's three vertices in order (six per quad).
  void GetTriangleStream(std::vector<UIVertex>& out) const;
  // Replaces the mesh with the stream's triangles (three vertices each; a trailing
  // incomplete triangle is dropped).
  void SetTriangleStream(const std::vector<UIVertex>& stream);

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace quill::engine::ui
