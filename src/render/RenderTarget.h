#pragma once
// Where a frame is drawn: a framebuffer object of our own with a colour and a depth
// buffer at the screen's size (masks clip with the scissor: no stencil), headless or windowed
// alike, so that reading a frame's pixels back and every pixel test see the same thing. A window
// gets the picture copied onto its own buffer before it is shown.

#include <epoxy/gl.h>

#include <string>

#include "engine/runtime/FrameBuffer.h"

namespace quill::render {

struct GlInfo;

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  void Reset(bool contextAlive);
  // Makes the buffers `width` x `height` pixels (again when the size changed) and binds
  // them for drawing. False with the reason when the driver cannot hold that size.
  bool Prepare(int width, int height, const GlInfo& info, std::string& error);
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  GLuint framebuffer() const noexcept { return framebuffer_; }
  // The drawn pixels into `frame` (resized to the target), rows from the top.
  void ReadPixels(engine::FrameBuffer& frame);
  // Copies the picture onto the window's own framebuffer, scaled to its `width` x `height`.
  void CopyToWindow(int width, int height);

 private:
  GLuint framebuffer_ = 0;
  GLuint color_ = 0;
  GLuint depth_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quill::render
