#pragma once
// The screen's pixels, RGBA8, rows top to bottom. Black until a renderer draws into it;
// screen capture reads it.

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"

namespace quill::engine {

class FrameBuffer {
 public:
  FrameBuffer(int width, int height) { Resize(width, height); }

  // Resizing clears to opaque black.
  void Resize(int width, int height);
  void Clear(const Color& color);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }

  // Out-of-range points are ignored on write and read as transparent black.
  void SetPixel(int x, int y, const Color& color);
  Color GetPixel(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace quill::engine
