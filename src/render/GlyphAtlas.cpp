/*
 * Packs rasterized glyphs into a limited number of one-channel textures and remembers where each
 * lies. Get answers from `cells_`; on a miss it rasterizes the glyph, has PageFor find room and
 * uploads the bitmap. The last of `pages_` is the one being filled. `generation_` goes up at a
 * Reset or when a page used in the current frame is emptied, the cases in which cells handed out
 * this frame may no longer hold. Making, filling and deleting pages needs the GL context current.
 */
#include "render/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/Log.h"
#include "render/TextureCache.h"

namespace quill::render {

namespace {
// Blank texels right of and below each glyph keep sampling of one glyph off its
// neighbours (and off what an emptied page held there before).
constexpr int kPadding = 1;
}  // namespace

GlyphAtlas::~GlyphAtlas() {
  Reset(false, true);
}

// With the context gone its textures went too, and their names could belong to others in a new
// context, so they are then dropped without a delete.
void GlyphAtlas::Reset(bool enabled, bool contextAlive) {
  for (Page& page : pages_)
    if (contextAlive && page.texture) glDeleteTextures(1, &page.texture);
  pages_.clear();
  cells_.clear();
  enabled_ = enabled;
  ++generation_;
}

void GlyphAtlas::SetLimits(int side, int pages) {
  // Comes before the new side is set: existing pages have the old size, and placement and texture
  // coordinates reckon with `pageSide_`.
  Reset(enabled_, true);
  pageSide_ = std::clamp(side, 16, kPageSide);
  maxPages_ = std::clamp(pages, 1, kMaxPages);
}

GLuint GlyphAtlas::MakePage() {
  GLuint id = 0;
  glGenTextures(1, &id);
  glActiveTexture(GL_TEXTURE0 + TextureCache::kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, id);
  std::vector<std::uint8_t> blank(static_cast<std::size_t>(pageSide_) * pageSide_, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pageSide_, pageSide_, 0, GL_RED, GL_UNSIGNED_BYTE,
               blank.data());
  // The page has one level only; without this limit a filter that uses mipmaps would find the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Read as white with the coverage as alpha.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
  return id;
}

// Fills the page in shelves, left to right and then downwards. After a 10 x 12 glyph at (0, 0) the
// next starts at x = 11, and once the row is full the next shelf starts at y = 13 if nothing
// taller was placed. On false, x and y are not written.
bool GlyphAtlas::PlaceOn(Page& page, int width, int height, int& x, int& y) {
  if (page.shelfX + width + kPadding > pageSide_) {
    page.shelfY += page.shelfHeight;
    page.shelfX = 0;
    page.shelfHeight = 0;
  }
  if (page.shelfY + height + kPadding > pageSide_) return false;
  x = page.shelfX;
  y = page.shelfY;
  page.shelfX += width + kPadding;
  page.shelfHeight = std::max(page.shelfHeight, height + kPadding);
  return true;
}

void GlyphAtlas::Empty(int index) {
  Page& page = pages_[static_cast<std::size_t>(index)];
  // What was built from this page in the current frame still relies on its old texels, so the
  // callback runs before the cells go and new glyphs overwrite them.
  if (page.lastUsed == frame_) {
    if (beforeEvict_) beforeEvict_();
    ++generation_;
  }
  for (const Key& key : page.keys) cells_.erase(key);
  page.keys.clear();
  page.shelfX = page.shelfY = page.shelfHeight = 0;
}

// The newest page first (older ones were full when it was made), then a new page, then
// the page drawn from longest ago, emptied.
int GlyphAtlas::PageFor(int width, int height, int& x, int& y) {
  // Whatever passes here fits a blank page, which is why the results of PlaceOn on new and emptied
  // pages are not checked. On a page of side 16 a glyph may be 15 wide, not 16.
  if (width + kPadding > pageSide_ || height + kPadding > pageSide_) return -1;
  if (!pages_.empty() && PlaceOn(pages_.back(), width, height, x, y))
    return static_cast<int>(pages_.size()) - 1;
  if (pages_.size() < static_cast<std::size_t>(maxPages_)) {
    Page page;
    page.texture = MakePage();
    pages_.push_back(std::move(page));
    PlaceOn(pages_.back(), width, height, x, y);
    return static_cast<int>(pages_.size()) - 1;
  }
  int oldest = 0;
  for (int i = 1; i < static_cast<int>(pages_.size()); ++i)
    if (pages_[static_cast<std::size_t>(i)].lastUsed <
        pages_[static_cast<std::size_t>(oldest)].lastUsed)
      oldest = i;
  // Must come before the rotation, which gives this index to another page.
  Empty(oldest);
  // The emptied page becomes the newest, where the next glyphs go.
  std::rotate(pages_.begin() + oldest, pages_.begin() + oldest + 1, pages_.end());
  PlaceOn(pages_.back(), width, height, x, y);
  return static_cast<int>(pages_.size()) - 1;
}

// Glyphs that are blank, fail to rasterize or are too large are stored as well, so they are not
// tried again until a Reset. The reference lasts until the cell's page is emptied or the atlas is
// reset.
const GlyphCell& GlyphAtlas::Get(engine::ui::Font& font, char32_t character, int pixelSize) {
  const Key key{&font, pixelSize, character};
  if (auto it = cells_.find(key); it != cells_.end()) {
    if (it->second.page >= 0) {
      // Pages move when one is emptied; the texture names the page.
      for (Page& page : pages_)
        if (page.texture == it->second.cell.texture) page.lastUsed = frame_;
    }
    return it->second.cell;
  }
  Entry entry;
  if (enabled_ && font.Rasterize(character, pixelSize, bitmap_) && bitmap_.width > 0 &&
      bitmap_.height > 0) {
    ++rasterized_;
    int x = 0, y = 0;
    const int index = PageFor(bitmap_.width, bitmap_.height, x, y);
    if (index < 0) {
      // A single glyph larger than a page (a font size near the limit) is not drawn.
      return cells_.emplace(key, entry).first->second.cell;
    }
    Page& page = pages_[static_cast<std::size_t>(index)];
    page.lastUsed = frame_;
    // Empty finds the cells to erase through this list; a key left out would go on pointing at
    // texels that other glyphs have taken.
    page.keys.push_back(key);
    const int w = bitmap_.width + kPadding, h = bitmap_.height + kPadding;
    // The zeroed extra column and row are uploaded with the glyph, which blanks its padding on a
    // page used before.
    upload_.assign(static_cast<std::size_t>(w) * h, 0);
    for (int row = 0; row < bitmap_.height; ++row)
      std::memcpy(upload_.data() + static_cast<std::size_t>(row) * w,
                  bitmap_.alpha.data() + static_cast<std::size_t>(row) * bitmap_.width,
                  static_cast<std::size_t>(bitmap_.width));
    const int uploadW = std::min(w, pageSide_ - x), uploadH = std::min(h, pageSide_ - y);
    glActiveTexture(GL_TEXTURE0 + TextureCache::kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, page.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, uploadW, uploadH, GL_RED, GL_UNSIGNED_BYTE,
                    upload_.data());
    // Unpack state outlasts this call, and a row length left set would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const float side = static_cast<float>(pageSide_);
    GlyphCell& cell = entry.cell;
    // The coordinates leave the padding out: a glyph 8 wide at x = 16 on a page of side 64 runs
    // from 0.25 to 0.375.
    cell.u0 = static_cast<float>(x) / side;
    cell.v0 = static_cast<float>(y) / side;
    cell.u1 = static_cast<float>(x + bitmap_.width) / side;
    cell.v1 = static_cast<float>(y + bitmap_.height) / side;
    cell.left = static_cast<float>(bitmap_.left);
    cell.top = static_cast<float>(bitmap_.top);
    cell.width = static_cast<float>(bitmap_.width);
    cell.height = static_cast<float>(bitmap_.height);
    cell.texture = page.texture;
    cell.empty = false;
    entry.page = index;
  }
  return cells_.emplace(key, entry).first->second.cell;
}

}  // namespace quill::render
