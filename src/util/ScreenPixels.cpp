/*
 * Copies a rectangle of the frame buffer into an RGB picture that starts out black, skipping
 * pixels that fall outside the frame. CaptureCurrentScreen only chooses the frame and leaves the
 * copying to CaptureFrameBuffer.
 */
#include "util/ScreenPixels.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/runtime/ScreenPainter.h"
#include "engine/runtime/World.h"

namespace quill::util {
namespace {

constexpr int kMaxCaptureSide = 16384;

int CheckedSide(float value, const char* name) {
  // The negated comparison also catches NaN. The limit is tested before the cut, so 16384.5 throws
  // while 1.9 becomes 1.
  if (!(value >= 1.0f) || value > static_cast<float>(kMaxCaptureSide))
    throw std::invalid_argument(std::string("capture ") + name + " must be 1 to " +
                                std::to_string(kMaxCaptureSide) + " pixels, got " +
                                std::to_string(value));
  return static_cast<int>(value);
}

}  // namespace

CapturedImage CaptureFrameBuffer(const engine::FrameBuffer& frame, float x, float y, float w,
                                 float h) {
  CapturedImage image;
  image.width = CheckedSide(w, "width");
  image.height = CheckedSide(h, "height");
  image.channels = 3;
  image.pixels.assign(
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3, 0);
  // floor moves a fractional origin left or down, so -0.5 starts at -1; a NaN or infinite origin
  // counts as 0.
  const long left = std::isfinite(x) ? std::lround(std::floor(x)) : 0;
  const long bottom = std::isfinite(y) ? std::lround(std::floor(y)) : 0;
  const auto& rgba = frame.pixels();
  for (int row = 0; row < image.height; ++row) {
    const long screenY = bottom + row;                   // from the bottom
    // In a frame 720 high, screen row 0 is frame row 719, and screen row 720 gives -1 and is
    // skipped.
    const long frameRow = frame.height() - 1 - screenY;  // from the top
    if (screenY < 0 || frameRow < 0) continue;
    for (int column = 0; column < image.width; ++column) {
      const long screenX = left + column;
      if (screenX < 0 || screenX >= frame.width()) continue;
      // Four bytes per source pixel; the fourth is not copied.
      const std::size_t from =
          (static_cast<std::size_t>(frameRow) * static_cast<std::size_t>(frame.width()) +
           static_cast<std::size_t>(screenX)) *
          4;
      std::uint8_t* to = image.MutablePixel(column, row);
      to[0] = rgba[from];
      to[1] = rgba[from + 1];
      to[2] = rgba[from + 2];
    }
  }
  return image;
}

CapturedImage CaptureCurrentScreen(float x, float y, float w, float h) {
  if (engine::World::CurrentOrNull())
    return CaptureFrameBuffer(engine::ScreenPainter::Instance().PaintedFrame(), x, y, w, h);
  // With no World, a 0 x 0 frame puts every pixel outside, giving a black picture with the same
  // size checks.
  const engine::FrameBuffer blank(0, 0);
  return CaptureFrameBuffer(blank, x, y, w, h);
}

}  // namespace quill::util
