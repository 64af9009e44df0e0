// Text past one glyph page: drawn whole, rasterized once while it stays on screen, and
// right again after other text pushed its glyphs out.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Text.h"

namespace quill::render {
namespace {

using testing::RenderWorld;

// `count` different CJK characters from `first` on, in UTF-8.
std::string Characters(char32_t first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const char32_t c = first + static_cast<char32_t>(i);
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

engine::ui::Text* AddText(RenderWorld& w, const std::string& text, int size) {
  auto* t = w.Place("Text", 0, 0, static_cast<float>(w.world.screen().width),
                    static_cast<float>(w.world.screen().height))
                ->gameObject()
                ->AddComponent<engine::ui::Text>();
  t->SetText(text);
  t->SetFontSize(size);
  return t;
}

TEST(GlyphAtlas, ASceneOfMoreGlyphsThanAPageHoldsRasterizesEachOnce) {
  RenderWorld w(1600, 1600);
  // 700 glyphs of 48 pixels: more than one 1024 x 1024 page holds.
  engine::ui::Text* text = AddText(w, Characters(0x4E00, 700), 48);
  ASSERT_NE(text->font(), nullptr);
  w.Draw();
  const GlyphAtlas& atlas = w.renderer->glyphs();
  EXPECT_GT(atlas.pageCount(), 1u);
  const std::uint64_t first = atlas.rasterized();
  EXPECT_GE(first, 690u);
  const int ink = w.InkIn(0, 0, 1600, 1600);
  w.Draw();
  w.Draw();
  EXPECT_EQ(atlas.rasterized(), first) << "a frame rasterized glyphs it drew the frame before";
  EXPECT_EQ(w.InkIn(0, 0, 1600, 1600), ink);
}

TEST(GlyphAtlas, TextWhoseGlyphsWerePushedOutIsDrawnRightAgain) {
  RenderWorld w(1200, 1200);
  engine::ui::Text* text = AddText(w, Characters(0x4E00, 500), 48);
  w.Draw();
  const int ink = w.InkIn(0, 0, 1200, 1200);
  // Other text fills every page in turn, the first text's among them.
  for (int round = 0; round < 6; ++round) {
    text->SetText(Characters(0x5000 + static_cast<char32_t>(round) * 500, 500));
    w.Draw();
  }
  EXPECT_EQ(w.renderer->glyphs().pageCount(), static_cast<std::size_t>(GlyphAtlas::kMaxPages));
  text->SetText(Characters(0x4E00, 500));
  w.Draw();
  EXPECT_EQ(w.InkIn(0, 0, 1200, 1200), ink);
}

// One frame that needs more glyphs than every page together: the pages it drew from are
// emptied as it goes (what was gathered from them is drawn first), and every glyph shows.
TEST(GlyphAtlas, AFrameOfMoreGlyphsThanAllPagesHoldStillDrawsThemAll) {
  RenderWorld w(800, 600);
  // Two pages of 256 pixels hold about 70 glyphs of 40 pixels.
  w.renderer->glyphs().SetLimits(256, 2);
  auto* text = w.Place("Text", 0, 0, 800, 600)->gameObject()->AddComponent<engine::ui::Text>();
  text->SetText(Characters(0x4E00, 150));
  text->SetFontSize(40);
  const int generation = w.renderer->glyphs().generation();
  w.Draw();
  EXPECT_NE(w.renderer->glyphs().generation(), generation);
  const engine::ui::MeshBuilder& mesh = text->mesh();
  ASSERT_EQ(mesh.vertexCount(), 600u);
  for (std::size_t k = 0; k < 150; ++k) {
    const engine::Vector3 lo = mesh.vertex(4 * k).position, hi = mesh.vertex(4 * k + 2).position;
    EXPECT_GT(w.InkIn(static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x) + 1,
                      static_cast<int>(hi.y) + 1),
              20)
        << "glyph " << k;
  }
}

TEST(Font, AGlyphLaidOutThenRasterizedIsTheSameAsOneRasterizedAlone) {
  RenderWorld w;
  std::shared_ptr<engine::ui::Font> laidOut = engine::ui::FontLibrary::Instance().Default();
  ASSERT_NE(laidOut, nullptr);
  std::string error;
  std::shared_ptr<engine::ui::Font> fresh = engine::ui::Font::Load(laidOut->path(), error);
  ASSERT_NE(fresh, nullptr) << error;
  for (char32_t c : {U'g', U'游', U'Q', U'5'}) {
    for (int size : {12, 31, 64}) {
      laidOut->Glyph(c, size);
      engine::ui::GlyphBitmap a, b;
      ASSERT_TRUE(laidOut->Rasterize(c, size, a));
      ASSERT_TRUE(fresh->Rasterize(c, size, b));
      EXPECT_EQ(a.width, b.width);
      EXPECT_EQ(a.height, b.height);
      EXPECT_EQ(a.left, b.left);
      EXPECT_EQ(a.top, b.top);
      EXPECT_EQ(a.alpha, b.alpha) << static_cast<int>(c) << " at " << size;
    }
  }
}

}  // namespace
}  // namespace quill::render
