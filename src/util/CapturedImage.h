#pragma once
// A picture taken from the screen: 8-bit channels, rows from the bottom up, the screen's
// own order (pixel (x, y) counts y from the bottom).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill::util {

struct CapturedImage {
  int width = 0;
  int height = 0;
  int channels = 3;  // 3: RGB, 4: RGBA
  std::vector<std::uint8_t> pixels;

  std::size_t Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(channels);
  }
  const std::uint8_t* Pixel(int x, int y) const { return pixels.data() + Offset(x, y); }
  std::uint8_t* MutablePixel(int x, int y) { return pixels.data() + Offset(x, y); }
};

}  // namespace quill::util
