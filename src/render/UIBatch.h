#pragma once
// The UI's triangles for one frame, gathered into one vertex and one index buffer: runs
// of consecutive graphics that use the same texture and clip rectangle become one draw
// call, so a screen of many images costs a few calls instead of one per graphic. Changing
// the texture or the clip starts a new call, so drawing order is kept. Masks clip with the
// scissor rectangle (the UI model gives each graphic the rectangle its masks leave).

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace quill::render {

class ShaderProgram;

struct UIVertex2D {
  float x = 0, y = 0;  // screen pixels from the lower left
  float u = 0, v = 0;  // texture coordinates, 0,0 at the picture's upper left
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct ScissorRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels from the lower left
  bool operator==(const ScissorRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

struct UIDrawCall {
  GLuint texture = 0;
  bool clipped = false;
  ScissorRect clip;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// A frame's UI as the GL calls saw it (benches replay it with bare GL).
struct UIRecord {
  std::vector<UIVertex2D> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UIDrawCall> calls;
};

class UIBatch {
 public:
  UIBatch() = default;
  ~UIBatch();
  UIBatch(const UIBatch&) = delete;
  UIBatch& operator=(const UIBatch&) = delete;

  // Forgets the GL buffers (deleting them when `contextAlive`).
  void Reset(bool contextAlive);
  // Starts the frame's UI over a target of `width` x `height` pixels. `white` is the
  // texture of untextured graphics; `sampler` reads every texture.
  void Begin(ShaderProgram* program, int width, int height, GLuint white, GLuint sampler);
  // The texture (0: plain colour) and clip (null: none) of the vertices that follow.
  void Use(GLuint texture, const ScissorRect* clip);
  // Vertices for the current texture; the returned base is the index of the first one.
  std::uint32_t AddVertices(const UIVertex2D* vertices, std::size_t count);
  std::uint32_t nextVertex() const noexcept { return static_cast<std::uint32_t>(vertices_.size()); }
  void AddVertex(const UIVertex2D& vertex) { vertices_.push_back(vertex); }
  void AddIndex(std::uint32_t index) { indices_.push_back(index); }
  void AddQuad(std::uint32_t base) {
    for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) indices_.push_back(base + i);
  }
  // Draws what was gathered. The frame's state (blending, no depth) is set here.
  void Flush();
  // Draw calls and triangles sent since Begin.
  int drawCalls() const noexcept { return drawCalls_; }
  int triangles() const noexcept { return triangles_; }
  // Every frame from now on is also copied into `record` (null: no more).
  void RecordInto(UIRecord* record) { record_ = record; }

 private:
  void CloseCall();
  void MakeBuffers();
  static void Send(GLenum target, const void* data, std::size_t bytes, std::size_t& capacity);

  ShaderProgram* program_ = nullptr;
  GLuint white_ = 0;
  GLuint sampler_ = 0;
  int width_ = 0, height_ = 0;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::size_t vboBytes_ = 0, iboBytes_ = 0;
  std::vector<UIVertex2D> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<UIDrawCall> calls_;
  UIDrawCall open_;
  bool hasOpen_ = false;
  UIRecord* record_ = nullptr;
  int drawCalls_ = 0;
  int triangles_ = 0;
};

}  // namespace quill::render
