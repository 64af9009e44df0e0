#pragma once
// FreeType glyphs drawn once into one texture and reused: each glyph (font, pixel size,
// character) gets a cell, packed in shelves. When the atlas is full it starts over empty;
// the caller learns so (generation changes) and must not reuse texture coordinates it got
// before. Glyphs are white with their coverage as alpha, so a vertex colour tints them.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/ui/Font.h"

namespace quill::render {

struct GlyphCell {
  // Texture coordinates of the bitmap (SDL's: 0,0 at the upper left).
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  // The bitmap's box relative to the pen on the baseline, in pixels, y up.
  float left = 0, top = 0, width = 0, height = 0;
  bool empty = true;  // a space, or a character the font cannot draw
};

class GlyphAtlas {
 public:
  static constexpr int kSide = 1024;

  GlyphAtlas() = default;
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  void Reset(SDL_Renderer* renderer);
  // Runs just before a full atlas starts over, while its old glyphs are still in it (the
  // renderer sends the triangles it gathered that use them).
  void OnStartOver(std::function<void()> hook) { beforeStartOver_ = std::move(hook); }
  // The cell of a glyph, drawn into the atlas first when it is new.
  const GlyphCell& Get(engine::ui::Font& font, char32_t character, int pixelSize);
  SDL_Texture* texture() const noexcept { return texture_; }
  int generation() const noexcept { return generation_; }
  std::size_t glyphCount() const noexcept { return cells_.size(); }

 private:
  struct Key {
    const engine::ui::Font* font;
    int size;
    char32_t character;
    bool operator==(const Key& o) const {
      return font == o.font && size == o.size && character == o.character;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.font) ^
             (std::hash<std::uint64_t>()((std::uint64_t(k.size) << 32) | k.character) * 31);
    }
  };
  bool Place(int width, int height, int& x, int& y);
  void StartOver();

  std::function<void()> beforeStartOver_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unordered_map<Key, GlyphCell, KeyHash> cells_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int generation_ = 0;
  engine::ui::GlyphBitmap bitmap_;
  std::vector<std::uint32_t> upload_;
};

}  // namespace quill::render
