/*
 * Keeps the pixels in one flat byte array, four bytes per pixel, row after row. Colours pass
 * through Color::ToByte on the way in and are divided by 255 on the way out, so a value read back
 * may differ slightly from the one written.
 */
#include "engine/runtime/FrameBuffer.h"

#include <algorithm>

namespace quill::engine {

void FrameBuffer::Resize(int width, int height) {
  // Negative sizes become 0, which leaves an empty buffer where every point is out of range.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The cast comes first so that the whole product is computed in size_t, not int.
  pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  Clear(Color::black());
}

void FrameBuffer::Clear(const Color& color) {
  const std::uint8_t rgba[4] = {Color::ToByte(color.r), Color::ToByte(color.g),
                                Color::ToByte(color.b), Color::ToByte(color.a)};
  for (std::size_t i = 0; i < pixels_.size(); i += 4)
    std::copy(rgba, rgba + 4, pixels_.begin() + i);
}

void FrameBuffer::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // In a buffer 10 wide, point (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 4;
  pixels_[at] = Color::ToByte(color.r);
  pixels_[at + 1] = Color::ToByte(color.g);
  pixels_[at + 2] = Color::ToByte(color.b);
  pixels_[at + 3] = Color::ToByte(color.a);
}

Color FrameBuffer::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {pixels_[at] / 255.0f, pixels_[at + 1] / 255.0f, pixels_[at + 2] / 255.0f,
          pixels_[at + 3] / 255.0f};
}

}  // namespace quill::engine
