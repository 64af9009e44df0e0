/*
 * Converts between a texture's stored bytes and Color32 values. Offset alone maps bottom-up pixel
 * coordinates to top-down rows, and it checks no bounds: its callers first make sure that the byte
 * array matches the sides and that x and y lie inside.
 */
#include "engine/world/TexturePixels.h"

#include <algorithm>
#include <stdexcept>

namespace quill::engine {

namespace {
// In a texture 4 wide and 3 high, pixel (1, 0) lies in stored row 2, at byte (2 * 4 + 1) * 4 = 36,
// and pixel (1, 2) in row 0, at byte 4.
std::size_t Offset(const Texture& t, int x, int y) {
  // Rows are stored from the top; pixel coordinates count from the bottom.
  return (static_cast<std::size_t>(t.height - 1 - y) * static_cast<std::size_t>(t.width) +
          static_cast<std::size_t>(x)) *
         4;
}
}  // namespace

std::shared_ptr<Texture> TexturePixels::Create(int width, int height, std::string name) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->width = std::clamp(width, 1, kMaxSide);
  t->height = std::clamp(height, 1, kMaxSide);
  t->rgba.assign(static_cast<std::size_t>(t->width) * static_cast<std::size_t>(t->height) * 4, 0);
  return t;
}

bool TexturePixels::IsReadable(const Texture& t) {
  // The sides are tested first, so a negative one never reaches the casts, where it would wrap to
  // a huge size.
  return t.width > 0 && t.height > 0 &&
         t.rgba.size() ==
             static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4;
}

std::vector<Color32> TexturePixels::GetPixels32(const Texture& t) {
  std::vector<Color32> out;
  if (!IsReadable(t)) return out;
  out.reserve(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const std::uint8_t* p = &t.rgba[Offset(t, x, y)];
      out.push_back({p[0], p[1], p[2], p[3]});
    }
  }
  return out;
}

void TexturePixels::SetPixels32(Texture& t, const std::vector<Color32>& pixels) {
  // Negative sides count as zero, so only an empty array matches them. The count is checked before
  // anything is written, and a throw leaves the texture unchanged.
  const std::size_t n = static_cast<std::size_t>(std::max(t.width, 0)) *
                        static_cast<std::size_t>(std::max(t.height, 0));
  if (pixels.size() != n)
    throw std::invalid_argument("SetPixels32: " + std::to_string(pixels.size()) +
                                " colours for a texture of " + std::to_string(n) + " pixels");
  // Gives a size-only texture its bytes, so it need not be readable beforehand.
  t.rgba.resize(n * 4);
  std::size_t i = 0;
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x, ++i) {
      std::uint8_t* p = &t.rgba[Offset(t, x, y)];
      p[0] = pixels[i].r;
      p[1] = pixels[i].g;
      p[2] = pixels[i].b;
      p[3] = pixels[i].a;
    }
  }
}

Color32 TexturePixels::GetPixel(const Texture& t, int x, int y) {
  // Without pixels there is no edge to clamp to, so the result is transparent black.
  if (!IsReadable(t)) return {};
  x = std::clamp(x, 0, t.width - 1);
  y = std::clamp(y, 0, t.height - 1);
  const std::uint8_t* p = &t.rgba[Offset(t, x, y)];
  return {p[0], p[1], p[2], p[3]};
}

void TexturePixels::SetPixel(Texture& t, int x, int y, Color32 c) {
  if (!IsReadable(t) || x < 0 || y < 0 || x >= t.width || y >= t.height) return;
  std::uint8_t* p = &t.rgba[Offset(t, x, y)];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

std::shared_ptr<Texture> TexturePixels::CopyARGB32(const Texture& t) {
  if (!IsReadable(t)) return nullptr;
  return std::make_shared<Texture>(t);
}

}  // namespace quill::engine
