#include "render/GlyphAtlas.h"

#include <algorithm>

#include "engine/runtime/Log.h"

namespace quill::render {

namespace {
constexpr int kPadding = 1;  // keeps bilinear sampling of one glyph off its neighbours
}

GlyphAtlas::~GlyphAtlas() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void GlyphAtlas::Reset(SDL_Renderer* renderer) {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  renderer_ = renderer;
  StartOver();
  if (!renderer_) return;
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
  if (!texture_) {
    engine::LogError(std::string("The glyph cache texture could not be made: ") + SDL_GetError() +
                     "; texts are not drawn");
    return;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
}

void GlyphAtlas::StartOver() {
  cells_.clear();
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  ++generation_;
}

bool GlyphAtlas::Place(int width, int height, int& x, int& y) {
  if (width + kPadding > kSide || height + kPadding > kSide) return false;
  if (shelfX_ + width + kPadding > kSide) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + height + kPadding > kSide) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += width + kPadding;
  shelfHeight_ = std::max(shelfHeight_, height + kPadding);
  return true;
}

const GlyphCell& GlyphAtlas::Get(engine::ui::Font& font, char32_t character, int pixelSize) {
  Key key{&font, pixelSize, character};
  if (auto it = cells_.find(key); it != cells_.end()) return it->second;
  GlyphCell cell;
  if (texture_ && font.Rasterize(character, pixelSize, bitmap_) && bitmap_.width > 0 &&
      bitmap_.height > 0) {
    int x = 0, y = 0;
    if (!Place(bitmap_.width, bitmap_.height, x, y)) {
      if (beforeStartOver_) beforeStartOver_();
      StartOver();
      key = Key{&font, pixelSize, character};
      if (!Place(bitmap_.width, bitmap_.height, x, y)) {
        // A single glyph larger than the atlas (a font size near the limit) is not drawn.
        return cells_.emplace(key, cell).first->second;
      }
    }
    upload_.resize(static_cast<std::size_t>(bitmap_.width) * bitmap_.height);
    for (std::size_t i = 0; i < upload_.size(); ++i) {
      // RGBA32 bytes are R, G, B, A in memory: white with the coverage as alpha.
      const std::uint8_t a = bitmap_.alpha[i];
      std::uint8_t* px = reinterpret_cast<std::uint8_t*>(&upload_[i]);
      px[0] = px[1] = px[2] = 255;
      px[3] = a;
    }
    SDL_Rect area{x, y, bitmap_.width, bitmap_.height};
    SDL_UpdateTexture(texture_, &area, upload_.data(), bitmap_.width * 4);
    const float side = static_cast<float>(kSide);
    cell.u0 = static_cast<float>(x) / side;
    cell.v0 = static_cast<float>(y) / side;
    cell.u1 = static_cast<float>(x + bitmap_.width) / side;
    cell.v1 = static_cast<float>(y + bitmap_.height) / side;
    cell.left = static_cast<float>(bitmap_.left);
    cell.top = static_cast<float>(bitmap_.top);
    cell.width = static_cast<float>(bitmap_.width);
    cell.height = static_cast<float>(bitmap_.height);
    cell.empty = false;
  }
  return cells_.emplace(key, cell).first->second;
}

}  // namespace quill::render
