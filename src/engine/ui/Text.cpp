/*
 * Lays out a label and writes its mesh. Prepare decodes the string, marks the tags and measures
 * each character into chars_ and info_, which run in parallel; BreakLines cuts them into lines,
 * and OnPopulateMesh places each line and has EmitLine write its quads. Setters and ReadFields
 * clear prepared_, so the measuring is repeated only after a change, while line breaks are worked
 * out afresh for each request.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf8.h"

namespace quill::engine::ui {

namespace {
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x3000;
}
// Chinese, Japanese and Korean texts break between any two characters.
bool BreaksAnywhere(char32_t c) {
  // The range is wider than the three scripts, taking in private-use characters and full-width
  // forms too; characters above 0xFFFF lie outside it and wrap at spaces.
  return c >= 0x2E80 && c <= 0xFFEF;
}

bool ParseColor(std::u32string_view value, Color& out) {
  std::string hex;
  for (char32_t c : value) hex += static_cast<char>(c & 0x7F);
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  static const std::pair<const char*, Color> kNamed[] = {
      {"red", {1, 0, 0}},   {"green", {0, 0.5f, 0}}, {"blue", {0, 0, 1}},
      {"white", {1, 1, 1}}, {"black", {0, 0, 0}},    {"yellow", {1, 0.92f, 0.016f}}};
  for (const auto& [name, color] : kNamed) {
    if (hex == name) return out = color, true;
  }
  if (hex.size() != 6 && hex.size() != 8) return false;
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  // Two hex digits per channel: in "ff8000" channel(1) reads "80", 128 / 255, about 0.5. The
  // checks above guarantee that stoi gets digits.
  auto channel = [&](int k) { return std::stoi(hex.substr(k * 2, 2), nullptr, 16) / 255.0f; };
  out = {channel(0), channel(1), channel(2), hex.size() == 8 ? channel(3) : 1.0f};
  return true;
}
}  // namespace

// Setting an equal value returns early, so code may set the same text every frame without causing
// a new layout.
#define QUILL_TEXT_SETTER(Name, Type, member) \
  void Text::Name(Type value) {               \
    if (member == value) return;              \
    member = std::move(value);                \
    prepared_ = false;                        \
    SetVerticesDirty();                       \
  }
QUILL_TEXT_SETTER(SetText, std::string, text_)
QUILL_TEXT_SETTER(SetFontSize, int, fontSize_)
QUILL_TEXT_SETTER(SetLineSpacing, float, lineSpacing_)
QUILL_TEXT_SETTER(SetAlignment, TextAnchor, alignment_)
QUILL_TEXT_SETTER(SetHorizontalOverflow, HorizontalOverflow, horizontalOverflow_)
QUILL_TEXT_SETTER(SetVerticalOverflow, VerticalOverflow, verticalOverflow_)
QUILL_TEXT_SETTER(SetSupportRichText, bool, richText_)
#undef QUILL_TEXT_SETTER

void Text::SetFont(std::string name) {
  fontName_ = std::move(name);
  // The next font() call looks the new name up; the layout is dropped too because the advances
  // came from the old font.
  fontLooked_ = false;
  prepared_ = false;
  SetVerticesDirty();
}

std::shared_ptr<Font> Text::font() {
  if (!fontLooked_) {
    // Set before the lookup, so a null result is remembered as well and not searched for on every
    // call.
    fontLooked_ = true;
    font_ = FontLibrary::Instance().Find(fontName_);
  }
  return font_;
}

void Text::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  chars_ = DecodeUtf8(text_, kMaxCharacters);
  // A text of exactly kMaxCharacters also fills the buffer, so only then is one more character
  // decoded to tell whether something was really cut.
  if (chars_.size() == kMaxCharacters &&
      DecodeUtf8(text_, kMaxCharacters + 1).size() > kMaxCharacters)
    LogWarning("Text on \"" + name() + "\" is longer than " + std::to_string(kMaxCharacters) +
               " characters; the rest is not shown");
  // Gives info_ the same length as chars_, which the unchecked indexing below and in the line code
  // relies on.
  info_.assign(chars_.size(), CharInfo{false, fontSize_, color(), false, 0});
  if (richText_) MarkMarkup();
  std::shared_ptr<Font> f = font();
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    CharInfo& c = info_[i];
    // Markup, line breaks and text without a font keep advance 0, so they add nothing to a line's
    // width.
    if (c.markup || chars_[i] == U'\n' || !f) continue;
    c.advance = f->Glyph(chars_[i], c.size).advance;
  }
}

// Tags are found left to right; a tag that does not parse is ordinary text, as are
// closing tags without their opening one.
void Text::MarkMarkup() {
  // The base size stays at the bottom of the stack, so sizes.back() is valid even when no size tag
  // is open. The bold and italic counts only tell whether a closing tag has an opening one.
  std::vector<int> sizes{fontSize_};
  std::vector<Color> colors;
  int bold = 0;
  int italic = 0;
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    if (chars_[i] == U'<') {
      std::size_t close = chars_.find(U'>', i);
      if (close != std::u32string::npos) {
        std::u32string_view tag(chars_.data() + i + 1, close - i - 1);
        bool known = true;
        if (tag == U"b")
          ++bold;
        else if (tag == U"/b" && bold > 0)
          --bold;
        else if (tag == U"i")
          ++italic;
        else if (tag == U"/i" && italic > 0)
          --italic;
        else if (tag.substr(0, 6) == U"color=") {
          Color c;
          if ((known = ParseColor(tag.substr(6), c))) colors.push_back(c);
        } else if (tag == U"/color" && !colors.empty())
          colors.pop_back();
        else if (tag.substr(0, 5) == U"size=") {
          std::string digits;
          for (char32_t d : tag.substr(5)) digits += static_cast<char>(d & 0x7F);
          // At most four digits keeps stoi far from overflow; "size=0" is accepted and becomes 1,
          // while "size=12345" stays ordinary text.
          known = !digits.empty() && digits.size() < 5 &&
                  digits.find_first_not_of("0123456789") == std::string::npos;
          if (known) sizes.push_back(std::max(1, std::stoi(digits)));
        } else if (tag == U"/size" && sizes.size() > 1)
          sizes.pop_back();
        else
          known = false;
        // An unknown tag makes only its '<' ordinary and the scan goes on with the next character,
        // so in "<<b>" the second '<' still opens a bold tag.
        if (known) {
          for (std::size_t k = i; k <= close; ++k) info_[k].markup = true;
          i = close;
          continue;
        }
      }
    }
    info_[i].size = sizes.back();
    if (!colors.empty()) {
      info_[i].color = colors.back();
      info_[i].colored = true;
    }
  }
}

// A maxWidth of 0 turns wrapping off. The lines follow one another without gaps and cover each
// character once, which keeps the mesh's quads in step with the characters. There is always at
// least one line, even for an empty text, and a final line break adds an empty one.
std::vector<Text::Line> Text::BreakLines(float maxWidth) const {
  std::vector<Line> lines;
  Line line;
  std::size_t lastBreak = 0;  // first character after the last break opportunity, or 0
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    char32_t c = chars_[i];
    if (c == U'\n' && !info_[i].markup) {
      line.end = i + 1;
      lines.push_back(line);
      line = Line{i + 1, i + 1, 0};
      lastBreak = 0;
      continue;
    }
    float advance = info_[i].advance;
    // A character wider than maxWidth still goes on a line that has no width yet, so no empty line
    // is made for it. Spaces may hang over the edge instead of starting a new line.
    bool overflows = maxWidth > 0 && line.width + advance > maxWidth && line.width > 0 &&
                     !IsSpace(c) && !info_[i].markup;
    if (overflows) {
      // Moves the unfinished word to the next line. With "ab cd", advances of 10 and maxWidth 40,
      // 'd' would reach 50; lastBreak is 3, so the done line is "ab " with width 30 and the new
      // one starts with 'c' at width 10. Without a break opportunity the cut falls right before
      // the character.
      std::size_t cut = BreaksAnywhere(c) ? i : (lastBreak > line.begin ? lastBreak : i);
      Line done{line.begin, cut, 0};
      for (std::size_t k = line.begin; k < cut; ++k) done.width += info_[k].advance;
      lines.push_back(done);
      line = Line{cut, cut, 0};
      for (std::size_t k = cut; k < i; ++k) line.width += info_[k].advance;
      lastBreak = 0;
    }
    line.width += advance;
    line.end = i + 1;
    if (IsSpace(c) || BreaksAnywhere(c)) lastBreak = i + 1;
  }
  line.end = chars_.size();
  lines.push_back(line);
  return lines;
}

// Based on the label's own font size, so size tags change the glyphs but not the distance between
// lines.
float Text::LineHeight() {
  std::shared_ptr<Font> f = font();
  return f ? f->Lines(fontSize_).height * lineSpacing_ : 0.0f;
}

float Text::preferredWidth() {
  Prepare();
  float widest = 0;
  for (const Line& line : BreakLines(0)) widest = std::max(widest, line.width);
  return widest;
}

float Text::preferredHeight() {
  Prepare();
  float width = horizontalOverflow_ == HorizontalOverflow::Wrap ? rectTransform().rect().width : 0;
  return static_cast<float>(BreakLines(width).size()) * LineHeight();
}

const std::u32string& Text::characters() {
  Prepare();
  return chars_;
}

bool Text::IsVisibleCharacter(std::size_t index) {
  Prepare();
  return index < chars_.size() && !info_[index].markup && chars_[index] != U'\n';
}

int Text::CharacterSize(std::size_t index) {
  Prepare();
  return index < info_.size() ? info_[index].size : fontSize_;
}

void Text::EmitLine(MeshBuilder& builder, const Line& line, float x, float baseline, bool cut) {
  std::shared_ptr<Font> f = font();
  Color base = vertexColor();
  for (std::size_t i = line.begin; i < line.end; ++i) {
    const CharInfo& c = info_[i];
    // A tag's colour replaces the label's own but is still multiplied by the tint, so fading the
    // tint fades tagged text too.
    Color color = c.colored ? Color{c.color.r * tint().r, c.color.g * tint().g,
                                    c.color.b * tint().b, c.color.a * tint().a}
                            : base;
    UIVertex v{{x, baseline, 0}, color, {0, 0}};
    if (cut || c.markup || chars_[i] == U'\n' || !f) {
      // Four equal corners draw nothing but keep the count at four vertices per character.
      builder.AddQuad(v, v, v, v);
      continue;
    }
    const GlyphMetrics& g = f->Glyph(chars_[i], c.size);
    float left = x + g.bearingX;
    float top = baseline + g.bearingY;
    builder.AddQuad({{left, top - g.height, 0}, color, {0, 0}}, {{left, top, 0}, color, {0, 1}},
                    {{left + g.width, top, 0}, color, {1, 1}},
                    {{left + g.width, top - g.height, 0}, color, {1, 0}});
    x += c.advance;
  }
}

void Text::OnPopulateMesh(MeshBuilder& builder, const Rect& rect) {
  Prepare();
  // Each quad takes four vertices and six indices, that is two triangles.
  builder.Reserve(chars_.size() * 4, chars_.size() * 6);
  float wrapWidth = horizontalOverflow_ == HorizontalOverflow::Wrap ? rect.width : 0;
  std::vector<Line> lines = BreakLines(wrapWidth);
  std::shared_ptr<Font> f = font();
  LineMetrics metrics = f ? f->Lines(fontSize_) : LineMetrics{};
  float lineHeight = LineHeight();
  float blockHeight = static_cast<float>(lines.size()) * lineHeight;
  // TextAnchor is ordered row by row: MiddleRight is 5, giving column 2 and row 1. The column then
  // shares out the spare width: a line of 40 in a rectangle of 100 starts at 0, 30 or 60.
  int column = static_cast<int>(alignment_) % 3;
  int row = static_cast<int>(alignment_) / 3;
  float top = row == 0   ? rect.yMax()
              : row == 1 ? rect.center().y + blockHeight / 2
                         : rect.yMin() + blockHeight;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    float x = rect.xMin() + (rect.width - line.width) * static_cast<float>(column) / 2.0f;
    float baseline = top - metrics.ascender - static_cast<float>(k) * lineHeight;
    // The first line is never cut, however low the rectangle. Later ones go once their descender
    // is more than half a unit below the bottom edge.
    bool cut = verticalOverflow_ == VerticalOverflow::Truncate && k > 0 &&
               baseline + metrics.descender < rect.yMin() - 0.5f;
    EmitLine(builder, line, x, baseline, cut);
  }
}

namespace {
// Must keep the order of TextAnchor, since the enum value is the index both when reading and when
// writing.
const char* const kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                    "MiddleLeft", "MiddleCenter", "MiddleRight",
                                    "LowerLeft",  "LowerCenter",  "LowerRight"};
}

void Text::ReadFields(const nlohmann::json& f) {
  Graphic::ReadFields(f);
  FieldValues::Read(f, "text", text_);
  FieldValues::Read(f, "font", fontName_);
  FieldValues::Read(f, "fontSize", fontSize_);
  FieldValues::Read(f, "lineSpacing", lineSpacing_);
  FieldValues::Read(f, "supportRichText", richText_);
  std::string anchor = kAnchorNames[static_cast<int>(alignment_)];
  FieldValues::Read(f, "alignment", anchor);
  auto found = std::find(std::begin(kAnchorNames), std::end(kAnchorNames), anchor);
  if (found == std::end(kAnchorNames))
    throw std::invalid_argument("field \"alignment\" names no alignment: \"" + anchor + "\"");
  alignment_ = static_cast<TextAnchor>(found - std::begin(kAnchorNames));
  std::string h = horizontalOverflow_ == HorizontalOverflow::Wrap ? "Wrap" : "Overflow";
  FieldValues::Read(f, "horizontalOverflow", h);
  // Unlike an unknown alignment, which throws, any name other than "Overflow" is taken as Wrap
  // here and as Truncate below.
  horizontalOverflow_ = h == "Overflow" ? HorizontalOverflow::Overflow : HorizontalOverflow::Wrap;
  std::string v = verticalOverflow_ == VerticalOverflow::Truncate ? "Truncate" : "Overflow";
  FieldValues::Read(f, "verticalOverflow", v);
  verticalOverflow_ = v == "Overflow" ? VerticalOverflow::Overflow : VerticalOverflow::Truncate;
  // The fields were written without the setters, so the layout and the font lookup have to be
  // dropped here.
  prepared_ = false;
  fontLooked_ = false;
}

nlohmann::json Text::WriteFields() const {
  nlohmann::json f = Graphic::WriteFields();
  f["text"] = text_;
  f["font"] = fontName_;
  f["fontSize"] = fontSize_;
  f["lineSpacing"] = lineSpacing_;
  f["supportRichText"] = richText_;
  f["alignment"] = kAnchorNames[static_cast<int>(alignment_)];
  f["horizontalOverflow"] = horizontalOverflow_ == HorizontalOverflow::Wrap ? "Wrap" : "Overflow";
  f["verticalOverflow"] = verticalOverflow_ == VerticalOverflow::Truncate ? "Truncate" : "Overflow";
  return f;
}

}  // namespace quill::engine::ui
