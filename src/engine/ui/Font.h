#pragma once
// A font face read by FreeType, with the metrics text layout needs: each character's
// advance and box at a pixel size, and the line metrics. Glyph metrics are cached per
// size and character. Rasterize draws one glyph's coverage for the renderer's glyph cache;
// layout never needs it. The outline layout loaded for a glyph's metrics is kept until
// the glyph is rasterized (a few hundred at most, the newest), so a glyph laid out and
// then drawn is loaded from the font once.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quill::engine::ui {

struct GlyphMetrics {
  float advance = 0;  // pen movement in pixels
  float bearingX = 0;
  float bearingY = 0;  // top of the box above the baseline
  float width = 0;
  float height = 0;
};

// One glyph's coverage: 8-bit alpha, rows from the top; `left` and `top` place the bitmap's
// upper-left corner relative to the pen on the baseline.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  std::vector<std::uint8_t> alpha;
};

struct LineMetrics {
  float ascender = 0;
  float descender = 0;  // negative: below the baseline
  float height = 0;     // baseline to baseline
};

class Font {
 public:
  // Null, with the reason in `error`, when FreeType cannot read the file.
  static std::shared_ptr<Font> Load(const std::string& path, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const noexcept { return path_; }
  const std::string& familyName() const noexcept { return family_; }
  bool HasGlyph(char32_t character) const;
  const GlyphMetrics& Glyph(char32_t character, int pixelSize);
  LineMetrics Lines(int pixelSize);
  // False when FreeType cannot draw the character at that size (the bitmap is then empty).
  bool Rasterize(char32_t character, int pixelSize, GlyphBitmap& out);

 private:
  Font() = default;
  bool SetSize(int pixelSize);
  void KeepOutline(int pixelSize, char32_t character);
  void DropOutlines();

  std::string path_;
  std::string family_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int currentSize_ = 0;
  std::map<std::pair<int, char32_t>, GlyphMetrics> glyphs_;
  // Outlines loaded for metrics and not yet rasterized (FT_Glyph), oldest first.
  std::map<std::pair<int, char32_t>, void*> outlines_;
  std::deque<std::pair<int, char32_t>> outlineOrder_;
};

}  // namespace quill::engine::ui
