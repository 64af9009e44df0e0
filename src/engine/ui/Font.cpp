/*
 * Wraps one FreeType face for measuring and drawing glyphs. Glyph loads a character once per size,
 * caches its metrics and sets its outline aside; Rasterize consumes that outline, or loads the
 * glyph afresh when there is none. The face has a single current size and a single glyph slot,
 * which Glyph, Lines and Rasterize share, so each sets the size before loading or reading.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>

namespace quill::engine::ui {

namespace {
// Sizes beyond this are refused by clamping: a script asking for a font size of a
// million would otherwise make FreeType allocate for it.
constexpr int kMaxPixelSize = 1024;
// Outlines kept between layout and rasterizing: more than a screen's new glyphs in a frame.
constexpr std::size_t kMaxKeptOutlines = 512;
// FreeType gives these values in 1/64 pixel units: 96 becomes 1.5.
float Pixels(FT_Pos value) {
  return static_cast<float>(value) / 64.0f;
}
}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  // Owned from the start, so each early return below frees whatever was opened through the
  // destructor. The private constructor rules out make_shared.
  std::shared_ptr<Font> font(new Font());
  font->path_ = path;
  FT_Library library = nullptr;
  if (FT_Error e = FT_Init_FreeType(&library)) {
    error = "FreeType did not start (error " + std::to_string(e) + ")";
    return nullptr;
  }
  font->library_ = library;
  FT_Face face = nullptr;
  if (FT_Error e = FT_New_Face(library, path.c_str(), 0, &face)) {
    error = "FreeType cannot read \"" + path + "\" (error " + std::to_string(e) + ")";
    return nullptr;
  }
  font->face_ = face;
  if (!FT_IS_SCALABLE(face)) {
    error = "\"" + path + "\" is not a scalable font";
    return nullptr;
  }
  font->family_ = face->family_name ? face->family_name : "";
  return font;
}

Font::~Font() {
  // Outlines go first, then the face, then the library, because glyphs and faces belong to the
  // library that made them.
  DropOutlines();
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Font::SetSize(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // currentSize_ starts at 0, below the clamped minimum of 1, so the first call always reaches
  // FreeType.
  if (pixelSize == currentSize_) return true;
  if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize)))
    return false;
  currentSize_ = pixelSize;
  return true;
}

bool Font::HasGlyph(char32_t character) const {
  // Index 0 is the font's missing-glyph entry.
  return FT_Get_Char_Index(static_cast<FT_Face>(face_), character) != 0;
}

const GlyphMetrics& Font::Glyph(char32_t character, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto key = std::make_pair(pixelSize, character);
  // Clamping comes first, so sizes 1024 and 2000 share an entry. Entries are never erased, which
  // keeps returned references valid for the font's lifetime; a failed load is cached as zero
  // metrics and not retried.
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphMetrics metrics;
  FT_Face face = static_cast<FT_Face>(face_);
  if (SetSize(pixelSize) && FT_Load_Char(face, character, FT_LOAD_DEFAULT) == 0) {
    const FT_GlyphSlot g = face->glyph;
    metrics.advance = Pixels(g->advance.x);
    metrics.bearingX = Pixels(g->metrics.horiBearingX);
    metrics.bearingY = Pixels(g->metrics.horiBearingY);
    metrics.width = Pixels(g->metrics.width);
    metrics.height = Pixels(g->metrics.height);
    KeepOutline(pixelSize, character);
  }
  return glyphs_.emplace(key, metrics).first->second;
}

void Font::KeepOutline(int pixelSize, char32_t character) {
  FT_GlyphSlot slot = static_cast<FT_Face>(face_)->glyph;
  // The default load may pick a bitmap embedded in the font, which has no outline to keep.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  FT_Glyph glyph = nullptr;
  // Takes a copy out of the slot, which the next load overwrites.
  if (FT_Get_Glyph(slot, &glyph) != 0) return;
  const auto key = std::make_pair(pixelSize, character);
  auto [it, added] = outlines_.emplace(key, glyph);
  if (!added) {
    FT_Done_Glyph(glyph);
    return;
  }
  outlineOrder_.push_back(key);
  while (outlineOrder_.size() > kMaxKeptOutlines) {
    auto old = outlines_.find(outlineOrder_.front());
    // Rasterize removes outlines from the map but not from the queue, so the oldest key may have
    // nothing left to free.
    if (old != outlines_.end()) {
      FT_Done_Glyph(static_cast<FT_Glyph>(old->second));
      outlines_.erase(old);
    }
    outlineOrder_.pop_front();
  }
}

void Font::DropOutlines() {
  for (auto& [key, glyph] : outlines_) FT_Done_Glyph(static_cast<FT_Glyph>(glyph));
  outlines_.clear();
  outlineOrder_.clear();
}

bool Font::Rasterize(char32_t character, int pixelSize, GlyphBitmap& out) {
  out = GlyphBitmap{};
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  FT_Face face = static_cast<FT_Face>(face_);
  const FT_Bitmap* bitmap = nullptr;
  FT_Glyph kept = nullptr;
  if (auto it = outlines_.find({pixelSize, character}); it != outlines_.end()) {
    // The outline layout loaded: drawn without loading it again.
    kept = static_cast<FT_Glyph>(it->second);
    outlines_.erase(it);
    // On success the outline is destroyed and `kept` becomes the bitmap glyph; on failure it is
    // still the outline. Either way this function has to free it, since the map entry is gone.
    if (FT_Glyph_To_Bitmap(&kept, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
      FT_Done_Glyph(kept);
      return false;
    }
    const auto* drawn = reinterpret_cast<FT_BitmapGlyph>(kept);
    bitmap = &drawn->bitmap;
    out.left = drawn->left;
    out.top = drawn->top;
  } else {
    if (!SetSize(pixelSize) ||
        FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0)
      return false;
    bitmap = &face->glyph->bitmap;
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
  }
  const bool gray = bitmap->pixel_mode == FT_PIXEL_MODE_GRAY;
  if (gray) {
    out.width = static_cast<int>(bitmap->width);
    out.height = static_cast<int>(bitmap->rows);
    out.alpha.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
      // Rows in the source lie `pitch` bytes apart, but are packed in the output. With width 5 and
      // pitch 8, row 2 is read from byte 16 and written at 10.
      const unsigned char* from = bitmap->buffer + static_cast<std::ptrdiff_t>(row) * bitmap->pitch;
      std::copy(from, from + out.width,
                out.alpha.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
    }
  }
  // Freed only after the copy, because `bitmap` may point into it.
  if (kept) FT_Done_Glyph(kept);
  if (!gray) out = GlyphBitmap{};
  return gray;
}

LineMetrics Font::Lines(int pixelSize) {
  LineMetrics lines;
  if (!SetSize(pixelSize)) return lines;
  const FT_Size_Metrics& m = static_cast<FT_Face>(face_)->size->metrics;
  lines.ascender = Pixels(m.ascender);
  lines.descender = Pixels(m.descender);
  lines.height = Pixels(m.height);
  return lines;
}

}  // namespace quill::engine::ui
