#pragma once
// A text label. Its mesh has four vertices per character of the processed string, in
// character order (lower-left, upper-left, upper-right, lower-right), markup and line
// breaks included: such characters, spaces and lines cut off by the rectangle get a quad
// of zero size, so "vertex 4k + i belongs to character k" always holds for the effects
// that edit the mesh. Rich-text tags <b>, <i>, <color=...> and <size=N> are understood
// when supportRichText is on. Metrics come from FreeType at the text's pixel size.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace quill::engine::ui {

class Font;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
  QUILL_COMPONENT(Text)

  // Longer texts are cut to this many characters (with a warning): a million-character
  // label would otherwise build a mesh of hundreds of megabytes.
  static constexpr std::size_t kMaxCharacters = 16000;

  enum class HorizontalOverflow { Wrap, Overflow };
  enum class VerticalOverflow { Truncate, Overflow };

  const std::string& text() const noexcept { return text_; }
  void SetText(std::string value);
  const std::string& fontName() const noexcept { return fontName_; }
  // Loaded through the FontLibrary; a font that does not load falls back to the default.
  void SetFont(std::string name);
  int fontSize() const noexcept { return fontSize_; }
  void SetFontSize(int value);
  float lineSpacing() const noexcept { return lineSpacing_; }
  void SetLineSpacing(float value);
  TextAnchor alignment() const noexcept { return alignment_; }
  void SetAlignment(TextAnchor value);
  HorizontalOverflow horizontalOverflow() const noexcept { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalOverflow value);
  VerticalOverflow verticalOverflow() const noexcept { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalOverflow value);
  bool supportRichText() const noexcept { return richText_; }
  void SetSupportRichText(bool value);

  // The width of the longest line without wrapping, and the height of the lines when
  // wrapped to the current width.
  float preferredWidth();
  float preferredHeight();
  // The processed string's characters; quad k of the mesh draws characters()[k].
  const std::u32string& characters();
  // False for markup and line breaks.
  bool IsVisibleCharacter(std::size_t index);
  // The pixel size character `index` is drawn at (rich-text size tags change it).
  int CharacterSize(std::size_t index);
  std::shared_ptr<Font> font();

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 protected:
  void OnPopulateMesh(MeshBuilder& builder, const Rect& rect) override;

 private:
  struct CharInfo {
    bool markup = false;
    int size = 0;
    Color color;
    bool colored = false;
    float advance = 0;
  };
  struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    float width = 0;
  };

  void Prepare();
  void MarkMarkup();
  std::vector<Line> BreakLines(float maxWidth) const;
  float LineHeight();
  void EmitLine(MeshBuilder& builder, const Line& line, float x, float baseline, bool cut);

  std::string text_;
  std::string fontName_;
  int fontSize_ = 14;
  float lineSpacing_ = 1;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalOverflow horizontalOverflow_ = HorizontalOverflow::Wrap;
  VerticalOverflow verticalOverflow_ = VerticalOverflow::Truncate;
  bool richText_ = true;

  bool prepared_ = false;
  std::shared_ptr<Font> font_;
  bool fontLooked_ = false;
  std::u32string chars_;
  std::vector<CharInfo> info_;
};

}  // namespace quill::engine::ui
