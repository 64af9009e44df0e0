#pragma once
// FreeType glyphs drawn once into GL textures and reused: each glyph (font, pixel size,
// character) gets a cell on one of a few pages, packed in shelves. When every page is
// full, the page drawn from longest ago is emptied for the new glyphs, so a screen that
// shows more glyphs than one page holds rasterizes each of them once, not every frame.
// Only when one frame needs more glyphs than all pages hold is a page it already drew
// from emptied: the caller learns so (generation changes, after OnEvict ran) and must not
// reuse cells it got before. Glyphs are one-channel textures read as white with their
// coverage as alpha, so a vertex colour tints them.

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/ui/Font.h"

namespace quill::render {

struct GlyphCell {
  // Texture coordinates of the bitmap (0,0 at the page's upper left).
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  // The bitmap's box relative to the pen on the baseline, in pixels, y up.
  float left = 0, top = 0, width = 0, height = 0;
  GLuint texture = 0;
  bool empty = true;  // a space, or a character the font cannot draw
};

class GlyphAtlas {
 public:
  static constexpr int kPageSide = 1024;
  static constexpr int kMaxPages = 8;

  GlyphAtlas() = default;
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Drops every page (deleting it when `contextAlive`); new pages are made with the
  // current context, none when `enabled` is false.
  void Reset(bool enabled, bool contextAlive);
  // Pages of `side` pixels, at most `pages` of them (tests of a full atlas); drops the
  // pages there are.
  void SetLimits(int side, int pages);
  // Runs just before a page drawn from in this frame is emptied, while its glyphs are
  // still in it (the renderer sends the triangles it gathered that use them).
  void OnEvict(std::function<void()> hook) { beforeEvict_ = std::move(hook); }
  // Starts a frame: pages used from now on count as drawn in it.
  void BeginFrame() { ++frame_; }
  // The cell of a glyph, drawn into a page first when it is new.
  const GlyphCell& Get(engine::ui::Font& font, char32_t character, int pixelSize);
  bool ready() const noexcept { return enabled_; }
  int generation() const noexcept { return generation_; }
  std::size_t pageCount() const noexcept { return pages_.size(); }
  // Glyphs rasterized so far (benches watch it across frames).
  std::uint64_t rasterized() const noexcept { return rasterized_; }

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
  struct Entry {
    GlyphCell cell;
    int page = -1;
  };
  struct Page {
    GLuint texture = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    std::uint64_t lastUsed = 0;
    std::vector<Key> keys;
  };
  bool PlaceOn(Page& page, int width, int height, int& x, int& y);
  int PageFor(int width, int height, int& x, int& y);
  void Empty(int page);
  GLuint MakePage();

  std::function<void()> beforeEvict_;
  int pageSide_ = kPageSide;
  int maxPages_ = kMaxPages;
  bool enabled_ = false;
  std::vector<Page> pages_;
  std::unordered_map<Key, Entry, KeyHash> cells_;
  std::uint64_t frame_ = 1;
  std::uint64_t rasterized_ = 0;
  int generation_ = 0;
  engine::ui::GlyphBitmap bitmap_;
  std::vector<std::uint8_t> upload_;
};

}  // namespace quill::render
