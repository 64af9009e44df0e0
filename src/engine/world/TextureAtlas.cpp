/*
 * Packing runs in three stages: collect a padded rectangle for each readable texture, retry
 * TryPack on a growing target until all fit, then resize the atlas and copy the pixels in. The
 * atlas is not touched before packing succeeds, so a failure leaves it as it was. Each rectangle's
 * id carries its texture's index, since skipped textures make the two lists differ.
 */
#include "engine/world/TextureAtlas.h"

#include <algorithm>
#include <string>

#include <stb_rect_pack.h>

#include "engine/runtime/Log.h"
#include "engine/world/TexturePixels.h"

namespace quill::engine {

namespace {

// Places every rectangle in a width x height target, or reports that they do not fit.
// Each is padded on its right and top; the target is padded too, so a texture may touch
// the far edges.
bool TryPack(std::vector<stbrp_rect>& rects, int width, int height, int padding) {
  // With padding 2 and width 64 the target is 66 wide, so two textures 31 wide take 33 each and
  // fit: the second starts at 33 and ends at 64, the atlas edge.
  const int w = width + padding, h = height + padding;
  // One node per unit of width, which stb_rect_pack needs to pack without rounding widths up.
  std::vector<stbrp_node> nodes(static_cast<std::size_t>(w));
  stbrp_context context;
  stbrp_init_target(&context, w, h, nodes.data(), w);
  for (stbrp_rect& r : rects) r.was_packed = 0;
  return stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
}

void CopyInto(Texture& atlas, const Texture& piece, int x0, int y0) {
  // Both store rows from the top: the piece's bottom row lands at atlas row y0.
  for (int y = 0; y < piece.height; ++y) {
    // For a piece 2 high placed at y0 3 in an atlas 8 high, y 0 copies stored row 1 to stored row
    // 4, and y 1 copies row 0 to row 3.
    const std::size_t from =
        static_cast<std::size_t>(piece.height - 1 - y) * static_cast<std::size_t>(piece.width) * 4;
    const std::size_t to = (static_cast<std::size_t>(atlas.height - 1 - (y0 + y)) *
                                static_cast<std::size_t>(atlas.width) +
                            static_cast<std::size_t>(x0)) *
                           4;
    std::copy_n(piece.rgba.begin() + static_cast<std::ptrdiff_t>(from),
                static_cast<std::ptrdiff_t>(piece.width) * 4,
                atlas.rgba.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

}  // namespace

std::vector<Rect> TextureAtlas::PackTextures(
    Texture& atlas, const std::vector<std::shared_ptr<const Texture>>& textures, int padding,
    int maxSize) {
  // A negative padding would shrink the rectangles and let textures overlap.
  padding = std::clamp(padding, 0, 1024);
  maxSize = std::clamp(maxSize, 1, TexturePixels::kMaxSide);
  std::vector<stbrp_rect> rects;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const Texture* t = textures[i].get();
    if (!t || !TexturePixels::IsReadable(*t)) {
      LogWarning("PackTextures: texture " + std::to_string(i) +
                 (t ? " (\"" + t->name + "\") is not readable" : " is missing") +
                 "; it gets an empty rectangle");
      continue;
    }
    stbrp_rect r{};
    r.id = static_cast<int>(i);
    r.w = t->width + padding;
    r.h = t->height + padding;
    rects.push_back(r);
  }
  int width = std::clamp(atlas.width, 1, maxSize);
  int height = std::clamp(atlas.height, 1, maxSize);
  while (!TryPack(rects, width, height, padding)) {
    if (width >= maxSize && height >= maxSize) {
      LogError("PackTextures: " + std::to_string(rects.size()) + " textures with " +
               std::to_string(padding) + " pixels of padding do not fit in " +
               std::to_string(maxSize) + " x " + std::to_string(maxSize));
      return {};
    }
    // Ties widen first. From 256 x 256 with maxSize 300 the sizes tried are 300 x 256, then 300 x
    // 300, and then the loop gives up.
    if (width <= height && width < maxSize) {
      width = std::min(width * 2, maxSize);
    } else {
      height = std::min(height * 2, maxSize);
    }
  }
  // atlas must not be one of the textures, because its size and pixels are overwritten before the
  // copying starts.
  atlas.width = width;
  atlas.height = height;
  atlas.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  std::vector<Rect> out(textures.size());
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  for (const stbrp_rect& r : rects) {
    const Texture& t = *textures[static_cast<std::size_t>(r.id)];
    CopyInto(atlas, t, r.x, r.y);
    // Uses the texture's own size, not r.w and r.h, which include padding. A texture 32 wide at x
    // 64 in an atlas 128 wide gets x 0.5 and width 0.25.
    out[static_cast<std::size_t>(r.id)] =
        Rect(static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
             static_cast<float>(t.width) / w, static_cast<float>(t.height) / h);
  }
  return out;
}

}  // namespace quill::engine
