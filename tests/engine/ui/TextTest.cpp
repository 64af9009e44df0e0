/*
 * Measures laid-out text against FreeType itself and checks the mesh, line breaks, font fallback
 * and decoding behind it. MakeText puts a label of font size 24 into a UiWorld, and reading its
 * preferred size or mesh gives the layout to compare. The mesh holds one quad per character kept
 * from the source, markup and line breaks included, so character k starts at vertex 4k.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

// FreeType's own advance sum, independent of the layout code.
float AdvanceSum(const std::string& path, const std::u32string& text, int size) {
  FT_Library lib;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  // Advances come in 1/64 pixel units; they are summed as integers and divided once, so no
  // rounding builds up.
  long sum = 0;
  for (char32_t c : text) {
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    sum += face->glyph->advance.x;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return static_cast<float>(sum) / 64.0f;
}

// The default width is large enough to keep the short samples on one line.
Text* MakeText(UiWorld& ui, const std::string& content, float width = 1000) {
  RectTransform* rect = ui.Place("Label", 0, 0, width, 300);
  auto* text = rect->gameObject()->AddComponent<Text>();
  text->SetFontSize(24);
  text->SetText(content);
  return text;
}

TEST(Text, PreferredWidthsOfLatinAndChineseAreFreeTypeAdvanceSums) {
  UiWorld ui;
  std::shared_ptr<Font> font = FontLibrary::Instance().Default();
  ASSERT_TRUE(font);
  ASSERT_TRUE(font->HasGlyph(U'中')) << "the default font must cover Chinese: " << font->path();
  for (const std::string sample : {"Hello, world", "欢迎来到大厅", "Lv.12 金币 9,999"}) {
    Text* text = MakeText(ui, sample);
    EXPECT_FLOAT_EQ(text->preferredWidth(), AdvanceSum(font->path(), DecodeUtf8(sample, 100), 24))
        << sample;
    DestroyImmediate(text->gameObject());
  }
}

TEST(Text, FourVerticesPerCharacterMarkupIncluded) {
  UiWorld ui;
  Text* text = MakeText(ui, "a<color=#ff0000>b</color>\nc");
  const std::u32string& chars = text->characters();
  // The a is 0, the opening tag 1 to 15, b 16, the closing tag 17 to 24, the line break 25 and c
  // 26.
  ASSERT_EQ(chars.size(), 27u);
  const MeshBuilder& mesh = text->mesh();
  ASSERT_EQ(mesh.vertexCount(), 4 * chars.size());
  // Markup gets empty quads; the coloured b is character 16.
  for (std::size_t k : {1u, 15u, 17u, 24u, 25u}) {
    EXPECT_FALSE(text->IsVisibleCharacter(k)) << k;
    EXPECT_EQ(mesh.vertex(4 * k).position, mesh.vertex(4 * k + 2).position) << k;
  }
  EXPECT_EQ(mesh.vertex(4 * 16 + 1).color, (Color{1, 0, 0, 1}));
  EXPECT_GT(mesh.vertex(4 * 16 + 2).position.x, mesh.vertex(4 * 16).position.x);
  // "c" is on the second line, below "a".
  EXPECT_LT(mesh.vertex(4 * 26 + 1).position.y, mesh.vertex(4 * 0 + 1).position.y);
  // Markup takes no width.
  Text* plain = MakeText(ui, "ab");
  // The preferred width is that of the widest line, here "ab"; the shorter second line does not
  // count.
  EXPECT_FLOAT_EQ(text->preferredWidth(), plain->preferredWidth());
}

TEST(Text, WrapsAtSpacesAndBetweenChineseCharacters) {
  UiWorld ui;
  Text* latin = MakeText(ui, "one two three four five six", 120);
  // Ten characters of roughly 24 pixels cannot fit into 100, and without spaces the only place to
  // break is between them.
  Text* chinese = MakeText(ui, "一二三四五六七八九十", 100);
  float line = FontLibrary::Instance().Default()->Lines(24).height;
  EXPECT_GE(latin->preferredHeight(), 2 * line);
  EXPECT_GE(chinese->preferredHeight(), 2 * line);
  // No line is wider than the rectangle.
  const MeshBuilder& mesh = chinese->mesh();
  for (std::size_t i = 0; i < mesh.vertexCount(); ++i) EXPECT_LE(mesh.vertex(i).position.x, 100.5f);
}

TEST(Text, AFontThatDoesNotLoadFallsBackWithALogLine) {
  UiWorld ui;
  LogCapture log;
  Text* text = MakeText(ui, "abc");
  text->SetFont("/nonexistent/font.ttf");
  EXPECT_GT(text->preferredWidth(), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Font \"/nonexistent/font.ttf\" could not be loaded"));
  EXPECT_EQ(text->font(), FontLibrary::Instance().Default());
}

TEST(Text, AMillionCharactersAreCutWithAWarning) {
  UiWorld ui;
  LogCapture log;
  Text* text = MakeText(ui, std::string(1'000'000, 'x'));
  // The quads count the characters kept, not the million passed in.
  EXPECT_EQ(text->mesh().vertexCount(), 4 * Text::kMaxCharacters);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "is longer than"));
}

TEST(Utf8, MalformedBytesAreOneReplacementEach) {
  // The literal is split because a hex escape would otherwise take in the following b as another
  // digit. The two bytes of the cut-off sequence are replaced one by one, and the b after them
  // survives.
  std::u32string decoded = DecodeUtf8(
      "a\xff\xe4\xb8"
      "b\xe4\xb8\xad",
      100);
  EXPECT_EQ(decoded, (std::u32string{U'a', 0xFFFD, 0xFFFD, 0xFFFD, U'b', U'中'}));
  EXPECT_EQ(EncodeUtf8(U"中a"),
            "\xe4\xb8\xad"
            "a");
}

}  // namespace
}  // namespace quill::engine::ui
