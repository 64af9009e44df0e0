#pragma once
// Reading and writing a texture's pixels as 32-bit colours (ARGB32 textures: 8 bits a
// channel, stored RGBA, rows from the top as every Texture). A texture is readable when
// it holds its pixels (a size-only texture, such as a render target, does not).
// Pixel arrays run from the bottom row up, left to right, as the engine's texture
// coordinates do.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"

namespace quill::engine {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
};

struct TexturePixels {
  static constexpr int kMaxSide = 8192;

  // A new ARGB32 texture, transparent black. Sides are clamped into 1..kMaxSide.
  static std::shared_ptr<Texture> Create(int width, int height, std::string name = {});
  static bool IsReadable(const Texture& texture);
  // Empty for a texture that is not readable.
  static std::vector<Color32> GetPixels32(const Texture& texture);
  // Throws std::invalid_argument when the count is not width x height.
  static void SetPixels32(Texture& texture, const std::vector<Color32>& pixels);
  static Color32 GetPixel(const Texture& texture, int x, int y);         // clamped to the edges
  static void SetPixel(Texture& texture, int x, int y, Color32 colour);  // outside: nothing
  // A readable copy with every pixel (nullptr for a texture that is not readable).
  static std::shared_ptr<Texture> CopyARGB32(const Texture& texture);
};

}  // namespace quill::engine
