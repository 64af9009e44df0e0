/*
 * Owns one offscreen framebuffer and moves its picture out once a frame is drawn. Prepare comes
 * first: it rebinds the buffers when the size is unchanged and otherwise rebuilds them. ReadPixels
 * and CopyToWindow work on what Prepare last made, and do nothing when there is none.
 */
#include "render/RenderTarget.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/GlContext.h"

namespace quill::render {

RenderTarget::~RenderTarget() {
  Reset(true);
}

// Zeroing the names and the size makes the next Prepare build from nothing.
void RenderTarget::Reset(bool contextAlive) {
  if (contextAlive) {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }
  framebuffer_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

bool RenderTarget::Prepare(int width, int height, const GlInfo& info, std::string& error) {
  // The tightest limit counts: a buffer may fit in memory and still be wider than the viewport can
  // cover.
  const int most =
      std::min(info.maxRenderbufferSide, std::min(info.maxViewportWidth, info.maxViewportHeight));
  if (width <= 0 || height <= 0 || width > most || height > most) {
    error = "the screen of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is not one the driver draws (1 to " + std::to_string(most) + " a side)";
    return false;
  }
  if (framebuffer_ && width == width_ && height == height_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  Reset(true);
  // Drains errors left by earlier calls, so that the glGetError below speaks for this allocation
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum glError = glGetError();
  if (status != GL_FRAMEBUFFER_COMPLETE || glError != GL_NO_ERROR) {
    error = "the driver cannot hold a screen of " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels (framebuffer status " + std::to_string(status) +
            ", GL error " + std::to_string(glError) + ")";
    // Drops the half-made buffers; otherwise ReadPixels would take the nonzero name for a usable
    // target.
    Reset(true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void RenderTarget::ReadPixels(engine::FrameBuffer& frame) {
  if (!framebuffer_) return;
  if (frame.width() != width_ || frame.height() != height_) frame.Resize(width_, height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Pixels of 4 bytes fill rows to a multiple of 4 at every width, so GL adds no padding and the
  // rows lie exactly `row` bytes apart.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  std::vector<std::uint8_t>& pixels = frame.pixels();
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows start at the bottom; the frame buffer's at the top.
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps rows from the outside in: of 5 rows, 0 trades with 4 and 1 with 3, while row 2 stays.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

void RenderTarget::CopyToWindow(int width, int height) {
  if (!framebuffer_ || width <= 0 || height <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Equal sizes copy pixel for pixel; only a scaled copy is smoothed.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    width == width_ && height == height_ ? GL_NEAREST : GL_LINEAR);
  // The blit left the window as the draw framebuffer; both bindings go back to the target.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

}  // namespace quill::render
