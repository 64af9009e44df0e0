#pragma once
// PNG images through libpng, bounded: the declared size is checked before any pixel is
// decoded, so a small file declaring a huge image costs nothing. Every image comes out as
// RGBA8, rows from the top. Throws BundleError naming the fault.

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Sprite.h"

namespace quill::engine {

struct PngDecoder {
  static constexpr int kMaxSide = 8192;
  static constexpr long long kMaxPixels = 4096LL * 4096;

  struct Size {
    int width = 0;
    int height = 0;
  };

  // From the header alone.
  static Size ReadSize(std::string_view bytes);
  static std::shared_ptr<const Texture> Decode(std::string_view bytes, std::string name);
};

}  // namespace quill::engine
