/*
 * Checks the renderer from end to end: a test places UI graphics in a `RenderWorld`, asks for a
 * frame and reads bytes back from the frame buffer. `At` and `InkIn` look at the last frame
 * painted, so a change to the scene shows only after another `Draw`. Positions are screen pixels
 * from the lower left, the same for placing and for reading. The last tests cover what is built on
 * the frames: the overlay of timing figures, and the PNG screenshot, which a separate decoder
 * reads back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "render/FrameTimeOverlay.h"
#include "render/Screenshot.h"

namespace quill::render {
namespace {

using engine::Color;
using testing::RenderWorld;
using testing::SolidTexture;

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};

// The limits leave room for rounding and slight blending, yet no pixel can pass two of these
// colour checks.
bool IsRed(RenderWorld::Rgb c) {
  return c.r > 200 && c.g < 40 && c.b < 40;
}
bool IsGreen(RenderWorld::Rgb c) {
  return c.g > 200 && c.r < 40 && c.b < 40;
}
bool IsBlue(RenderWorld::Rgb c) {
  return c.b > 200 && c.r < 40 && c.g < 40;
}
// Pixels that nothing covers are black, since these scenes have no camera to clear them to another
// colour.
bool IsBlack(RenderWorld::Rgb c) {
  return c.r < 10 && c.g < 10 && c.b < 10;
}

TEST(Renderer, AnImageFillsItsRectangleAndNothingAround) {
  RenderWorld w;
  ASSERT_TRUE(w.attached);
  w.AddImage("Red", 100, 80, 60, 40, kRed);
  w.Draw();
  // The image covers x 100 to 159 and y 80 to 119. The corner pixels must be red and the pixels
  // one step outside black, so an error of a single pixel fails.
  EXPECT_TRUE(IsRed(w.At(130, 100)));
  EXPECT_TRUE(IsRed(w.At(100, 80)));
  EXPECT_TRUE(IsRed(w.At(159, 119)));
  for (auto [x, y] : {std::pair{99, 100}, {160, 100}, {130, 79}, {130, 120}})
    EXPECT_TRUE(IsBlack(w.At(x, y))) << x << "," << y;
}

TEST(Renderer, TintAndAlphaMultiplyTheSpritesPixels) {
  RenderWorld w;
  w.AddImage("Back", 0, 0, 320, 240, kBlue);
  engine::ui::Image* image = w.AddImage("Front", 50, 50, 100, 100, {1, 1, 1, 0.5f});
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = SolidTexture(4, 4, {1, 1, 0, 1});
  sprite->rect = {0, 0, 4, 4};
  image->SetSprite(sprite);
  // Yellow (1, 1, 0) times this tint gives (1, 0, 0). The image colour's alpha of 0.5 then mixes
  // it evenly with the blue behind, giving about (128, 0, 127).
  image->SetTint({1, 0, 1, 1});  // keeps only the red of yellow
  w.Draw();
  RenderWorld::Rgb c = w.At(100, 100);
  EXPECT_NEAR(c.r, 128, 4);
  EXPECT_NEAR(c.g, 0, 4);
  EXPECT_NEAR(c.b, 127, 4);
  EXPECT_TRUE(IsBlue(w.At(40, 40)));
}

// A 30 x 30 frame, red within 10 pixels of its edges and green inside.
std::shared_ptr<engine::Sprite> FrameSprite() {
  auto texture = SolidTexture(30, 30, kGreen, "frame");
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (x < 10 || y < 10 || x >= 20 || y >= 20) {
        // Four bytes a texel. Only red and green need changing, because the solid green texture
        // already has blue 0 and full alpha.
        std::uint8_t* p = texture->rgba.data() + (y * 30 + x) * 4;
        p[0] = 255;
        p[1] = 0;
      }
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = "frame";
  sprite->texture = texture;
  sprite->rect = {0, 0, 30, 30};
  // The border matches the red band's 10 pixels on all four sides, so the slices are cut exactly
  // where the colours change.
  sprite->border = {10, 10, 10, 10};
  return sprite;
}

TEST(Renderer, ANineSlicedImageKeepsItsCornersAtEverySize) {
  // Two sizes of different proportions, both larger than the 30 x 30 sprite, so the middle must
  // stretch by a different amount each way.
  for (auto [width, height] : {std::pair{100, 60}, {220, 150}}) {
    RenderWorld w;
    engine::ui::Image* image = w.AddImage("Frame", 20, 20, static_cast<float>(width),
                                          static_cast<float>(height), Color::white());
    image->SetSprite(FrameSprite());
    image->SetType(engine::ui::Image::Type::Sliced);
    w.Draw();
    // The last pixels inside the image, hence the minus 1: a width of 100 from x 20 ends at 119.
    const int x0 = 20, y0 = 20, x1 = 20 + width - 1, y1 = 20 + height - 1;
    // Each corner: red 5 pixels in, green 12 pixels in (stretching would make it red).
    for (auto [cx, cy, dx, dy] :
         {std::tuple{x0, y0, 1, 1}, {x1, y0, -1, 1}, {x0, y1, 1, -1}, {x1, y1, -1, -1}}) {
      // `dx` and `dy` point inwards from each corner. Plain stretching to 100 x 60 would widen the
      // red band to 33 pixels across and 20 up, and the pixel 12 in would then be red.
      EXPECT_TRUE(IsRed(w.At(cx + 5 * dx, cy + 5 * dy))) << width << " corner " << cx << "," << cy;
      EXPECT_TRUE(IsGreen(w.At(cx + 12 * dx, cy + 12 * dy)))
          << width << " corner " << cx << "," << cy;
    }
    EXPECT_TRUE(IsGreen(w.At(20 + width / 2, 20 + height / 2)));
    EXPECT_TRUE(IsRed(w.At(20 + width / 2, 24)));  // the bottom edge stretches, stays 10 high
  }
}

TEST(Renderer, AFilledImageShowsItsFractionFromItsOrigin) {
  RenderWorld w;
  engine::ui::Image* image = w.AddImage("Bar", 0, 0, 200, 20, kGreen);
  image->SetType(engine::ui::Image::Type::Filled);
  // A quarter of 200 pixels ends at x 50; the reads at 48 and 52 lie on either side of that edge.
  image->SetFillAmount(0.25f);
  w.Draw();
  EXPECT_TRUE(IsGreen(w.At(10, 10)));
  EXPECT_TRUE(IsGreen(w.At(48, 10)));
  EXPECT_TRUE(IsBlack(w.At(52, 10)));
  // Origin 1 fills from the right instead, so the same quarter now covers x 150 to 200.
  image->SetFillOrigin(1);
  w.Draw();
  EXPECT_TRUE(IsBlack(w.At(10, 10)));
  EXPECT_TRUE(IsGreen(w.At(190, 10)));
}

TEST(Renderer, AMaskClipsItsChildrenToItsRectangle) {
  RenderWorld w;
  engine::ui::RectTransform* panel = w.Place("Panel", 100, 100, 80, 60);
  panel->gameObject()->AddComponent<engine::ui::Mask>();
  // The child's position counts from the panel's lower-left corner, so it spans 50 to 350 on
  // screen both ways and overhangs the panel on every side.
  w.AddImage("Child", -50, -50, 300, 300, kRed, panel->gameObject());
  w.AddImage("Outside", 10, 10, 20, 20, kGreen);  // not below the mask: not clipped
  w.Draw();
  EXPECT_TRUE(IsRed(w.At(101, 101)));
  EXPECT_TRUE(IsRed(w.At(178, 158)));
  // The first four points lie just outside the panel's edges. The last, (60, 60), is well within
  // the child's own rectangle, so only the mask can keep it black.
  for (auto [x, y] : {std::pair{99, 120}, {181, 120}, {140, 98}, {140, 161}, {60, 60}})
    EXPECT_TRUE(IsBlack(w.At(x, y))) << x << "," << y;
  EXPECT_TRUE(IsGreen(w.At(20, 20)));
}

TEST(Renderer, ALaterSiblingCoversAnEarlierOne) {
  RenderWorld w;
  w.AddImage("First", 50, 50, 100, 100, kRed);
  engine::ui::Image* second = w.AddImage("Second", 100, 100, 100, 100, kBlue);
  w.Draw();
  // The images overlap from 100 to 150 both ways: (60, 60) belongs to the first alone, (120, 120)
  // to both and (180, 180) to the second alone.
  EXPECT_TRUE(IsRed(w.At(60, 60)));
  EXPECT_TRUE(IsBlue(w.At(120, 120)));
  // Moving it before its sibling puts it below.
  second->transform()->SetSiblingIndex(0);
  w.Draw();
  EXPECT_TRUE(IsRed(w.At(120, 120)));
  EXPECT_TRUE(IsBlue(w.At(180, 180)));
}

TEST(Renderer, HiddenInactiveAndDisabledGraphicsAreNotDrawn) {
  RenderWorld w;
  engine::ui::Image* inactive = w.AddImage("Inactive", 10, 10, 50, 50, kRed);
  engine::ui::Image* disabled = w.AddImage("Disabled", 100, 10, 50, 50, kRed);
  engine::ui::Image* transparent = w.AddImage("Transparent", 200, 10, 50, 50, {1, 0, 0, 0});
  engine::ui::RectTransform* parent = w.Place("Parent", 0, 100, 100, 100);
  // Active itself, but below a parent that is switched off, which must hide it as well.
  w.AddImage("UnderInactiveParent", 10, 10, 50, 50, kRed, parent->gameObject());
  inactive->gameObject()->SetActive(false);
  disabled->SetEnabled(false);
  parent->gameObject()->SetActive(false);
  (void)transparent;
  w.Draw();
  // One count over the whole screen covers all four cases, the image with alpha 0 included.
  EXPECT_EQ(w.InkIn(0, 0, 320, 240), 0);
  // Hiding must be undone by the next draw, with nothing left over from the frame that skipped the
  // image.
  inactive->gameObject()->SetActive(true);
  w.Draw();
  EXPECT_TRUE(IsRed(w.At(30, 30)));
}

TEST(Renderer, ARawImageShowsItsTexture) {
  RenderWorld w;
  auto texture = SolidTexture(8, 4, kRed);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) {  // the right half green
      // Blue is already 0 and alpha full in the red texture, so two bytes turn a texel green.
      texture->rgba[(y * 8 + x) * 4] = 0;
      texture->rgba[(y * 8 + x) * 4 + 1] = 255;
    }
  auto* raw = w.Place("Raw", 0, 0, 100, 50)->gameObject()->AddComponent<engine::ui::RawImage>();
  raw->SetTexture(texture);
  w.Draw();
  // Eight texels over 100 pixels put the change of colour at x 50; both reads stay well clear of
  // any smoothing there.
  EXPECT_TRUE(IsRed(w.At(20, 25)));
  EXPECT_TRUE(IsGreen(w.At(80, 25)));
}

// A graphic with a mesh of its own: one triangle, a colour at each corner.
class Triangle : public engine::ui::Graphic {
 public:
  std::string TypeName() const override { return "Triangle"; }

 protected:
  // The corners are lower left, lower right and upper left, so the upper-right half of the
  // rectangle stays empty. The corners carry no texture coordinates worth setting, as colour alone
  // is tested.
  void OnPopulateMesh(engine::ui::MeshBuilder& b, const engine::Rect& r) override {
    b.AddVert({r.xMin(), r.yMin(), 0}, kRed, {});
    b.AddVert({r.xMax(), r.yMin(), 0}, kGreen, {});
    b.AddVert({r.xMin(), r.yMax(), 0}, kBlue, {});
    b.AddTriangle(0, 1, 2);
  }
};

TEST(Renderer, CustomMeshesBlendTheirVertexColours) {
  RenderWorld w;
  w.Place("Tri", 0, 0, 200, 200)->gameObject()->AddComponent<Triangle>();
  w.Draw();
  RenderWorld::Rgb nearRed = w.At(3, 3), nearGreen = w.At(190, 3), nearBlue = w.At(3, 190);
  EXPECT_GT(nearRed.r, 200);
  EXPECT_GT(nearGreen.g, 200);
  EXPECT_GT(nearBlue.b, 200);
  // Close to the triangle's centroid at 66.7, where each corner gives about a third of its colour:
  // roughly 85 of 255 in each channel.
  RenderWorld::Rgb middle = w.At(66, 66);
  EXPECT_GT(middle.r, 50);
  EXPECT_GT(middle.g, 50);
  EXPECT_GT(middle.b, 50);
  // The long edge runs where x + y is 200, and this point adds up to 300.
  EXPECT_TRUE(IsBlack(w.At(150, 150)));  // beyond the hypotenuse
}

// Returns the component so that a test can go on to set its colour, alignment or box.
engine::ui::Text* AddText(RenderWorld& w, const std::string& text, float x, float y, float width,
                          float height, int size = 20) {
  auto* t = w.Place("Text", x, y, width, height)->gameObject()->AddComponent<engine::ui::Text>();
  t->SetText(text);
  t->SetFontSize(size);
  return t;
}

TEST(Renderer, ATextsInkStaysInsideItsRectangle) {
  RenderWorld w;
  engine::ui::Text* text = AddText(w, "Hello, quill host!", 40, 100, 200, 60);
  // Without a font there would be no ink, and the checks below would fail without saying why.
  ASSERT_NE(text->font(), nullptr) << "no font installed (tools/install-deps)";
  w.Draw();
  EXPECT_GT(w.InkIn(40, 100, 240, 160), 100);
  // All the ink on the screen less the ink in the box leaves what spilled out of it.
  EXPECT_EQ(w.InkIn(0, 0, 320, 240) - w.InkIn(40, 100, 240, 160), 0);
  // Wrapped in a narrow box the text takes several lines: ink further down, no wider.
  text->rectTransform().SetSizeDelta({80, 120});
  // The box now spans x 40 to 120 and y 40 to 160, so ink below y 110 lies at least 50 pixels
  // under its top.
  text->rectTransform().SetAnchoredPosition({40, 40});
  w.Draw();
  EXPECT_GT(w.InkIn(40, 40, 120, 110), 50);
  // Starts at 121, leaving column 120 unchecked as room for a glyph's smoothed edge.
  EXPECT_EQ(w.InkIn(121, 0, 320, 240), 0);
}

TEST(Renderer, ATextsColourAndAlignmentShowInItsInk) {
  RenderWorld w;
  engine::ui::Text* text = AddText(w, "ab", 0, 0, 320, 40, 24);
  text->SetColor(kGreen);
  text->SetAlignment(engine::ui::TextAnchor::MiddleRight);
  w.Draw();
  EXPECT_EQ(w.InkIn(0, 0, 240, 40), 0);
  EXPECT_GT(w.InkIn(280, 0, 320, 40), 20);
  int greenish = 0;
  // Each comparison adds 0 or 1. Smoothed glyph edges are darker than the text's colour, so only
  // the nearly solid pixels count and 10 of them are enough.
  for (int y = 0; y < 40; ++y)
    for (int x = 280; x < 320; ++x) greenish += w.At(x, y).g > 150 && w.At(x, y).r < 40;
  EXPECT_GT(greenish, 10);
}

TEST(Renderer, ChineseTextGetsInkWhereItsGlyphsAre) {
  RenderWorld w;
  engine::ui::Text* text = AddText(w, "游戏大厅", 20, 100, 280, 60, 32);
  ASSERT_NE(text->font(), nullptr);
  // A font that lacks the glyph is reported here by name, before the ink counts below can fail for
  // that reason.
  ASSERT_TRUE(text->font()->HasGlyph(U'游')) << "the default font has no Chinese glyphs";
  w.Draw();
  const engine::ui::MeshBuilder& mesh = text->mesh();
  // Four characters of four vertices each, so glyph k starts at vertex 4k.
  ASSERT_EQ(mesh.vertexCount(), 16u);
  for (std::size_t k = 0; k < 4; ++k) {
    // Vertices 0 and 2 of a glyph's quad are opposite corners, lower left and upper right.
    const engine::Vector3 lo = mesh.vertex(4 * k).position, hi = mesh.vertex(4 * k + 2).position;
    // Mesh positions count from the text's pivot, its lower-left corner at (20, 100), so that
    // offset turns them into screen pixels.
    const int x0 = 20 + static_cast<int>(lo.x), x1 = 20 + static_cast<int>(hi.x);
    const int y0 = 100 + static_cast<int>(lo.y), y1 = 100 + static_cast<int>(hi.y);
    // `InkIn` leaves out its upper bounds, so 1 is added to take in the last column and row.
    EXPECT_GT(w.InkIn(x0, y0, x1 + 1, y1 + 1), 30) << "glyph " << k;
  }
  EXPECT_EQ(w.InkIn(0, 0, 320, 90), 0);
}

TEST(Renderer, AHeadlessClientDrawsOnlyTheFramesSomeoneReads) {
  RenderWorld w;
  w.AddImage("Red", 0, 0, 10, 10, kRed);
  // Twenty steps of the loop pass without a read, so no frame is drawn and the buffer is still
  // black.
  for (int i = 0; i < 20; ++i) w.world.loop().Step();
  EXPECT_EQ(w.renderer->framesDrawn(), 0);
  EXPECT_TRUE(IsBlack(w.At(5, 5)));
  // Asking for the frame is what draws it, and it brings in the image added before the steps.
  w.Draw();
  EXPECT_EQ(w.renderer->framesDrawn(), 1);
  EXPECT_TRUE(IsRed(w.At(5, 5)));
}

TEST(Renderer, BatchesGraphicsThatShareATexture) {
  RenderWorld w;
  for (int i = 0; i < 20; ++i) w.AddImage("Plain" + std::to_string(i), i * 10.0f, 0, 8, 8, kRed);
  w.Draw();
  // Plain images share whatever they are drawn with, so all 20 go out in one call, at two
  // triangles each.
  EXPECT_EQ(w.renderer->lastStats().drawCalls, 1);
  EXPECT_EQ(w.renderer->lastStats().triangles, 40);
}

TEST(Renderer, FollowsAScreenResize) {
  RenderWorld w;
  w.AddImage("Red", 0, 0, 400, 300, kRed);
  w.world.SetScreenSize(400, 300);
  w.canvas->FitToScreen();
  w.Draw();
  // This pixel lies outside the first 320 x 240 screen, so it can be red only if the frame buffer
  // and the canvas both took the new size.
  EXPECT_TRUE(IsRed(w.At(390, 290)));
}

// SDL's software triangles overflow on large textured triangles (a full-screen picture);
// the renderer cuts them smaller, so each is drawn whole.
TEST(Renderer, LargePicturesOverTheWholeScreenAreDrawnWhole) {
  // One texture matches the screen texel for pixel, one is shrunk on to it and one is doubled in
  // size.
  for (auto [tw, th] : {std::pair{1280, 720}, {2048, 2048}, {640, 360}}) {
    RenderWorld w(1280, 720);
    engine::ui::Image* image = w.AddImage("Background", 0, 0, 1280, 720, Color::white());
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = SolidTexture(tw, th, kGreen);
    sprite->rect = {0, 0, static_cast<float>(tw), static_cast<float>(th)};
    image->SetSprite(sprite);
    w.Draw();
    // The four corners and the centre; a triangle dropped or cut short would leave at least one of
    // the areas around them unpainted.
    for (auto [x, y] : {std::pair{0, 0}, {1279, 719}, {640, 360}, {1279, 0}, {0, 719}})
      EXPECT_TRUE(IsGreen(w.At(x, y))) << tw << " x " << th << " at " << x << "," << y;
  }
}

TEST(FrameTimeOverlay, ShowsItsFiguresOverTheScreensUpperLeft) {
  RenderWorld w;
  w.AddImage("Back", 0, 0, 320, 240, kBlue);
  FrameTimeOverlay overlay;
  // 31 samples a thirtieth of a second apart span 30 intervals, exactly one second, hence 30.0
  // frames a second. The times are in seconds and are shown in milliseconds, so 0.004 reads as
  // 4.00.
  for (int i = 0; i < 31; ++i) overlay.Add({i / 30.0, 0.004, 0.001, 0.002, 7});
  const std::vector<std::string> lines = overlay.Lines();
  // The samples set no GPU time, so there is no line for it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "fps 30.0");
  EXPECT_EQ(lines[1], "update 4.00 ms  script 1.00 ms");
  EXPECT_EQ(lines[2], "draw 2.00 ms  7 draw calls");
  w.renderer->SetOverlayLines(lines);
  w.Draw();
  int white = 0;
  // y counts from the bottom, so 180 to 240 is the top quarter of the screen. Blue is not
  // compared, because the background has it in full too.
  for (int y = 180; y < 240; ++y)
    for (int x = 0; x < 120; ++x) white += w.At(x, y).r > 200 && w.At(x, y).g > 200;
  EXPECT_GT(white, 30);
  EXPECT_TRUE(IsBlue(w.At(300, 20)));
}

TEST(FrameTimeOverlay, AddsTheGpusTimeWhereTheDriverMeasuresIt) {
  FrameTimeOverlay overlay;
  FrameSample sample{0, 0.004, 0.001, 0.002, 7};
  // A GPU time is what brings in the fourth line: 0.00125 seconds reads as 1.25 ms.
  sample.gpuSeconds = 0.00125;
  overlay.Add(sample);
  const std::vector<std::string> lines = overlay.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "gpu 1.25 ms");
  // The renderer's own figure: llvmpipe and most drivers have timer queries.
  RenderWorld w;
  w.AddImage("Back", 0, 0, 320, 240, kBlue);
  if (!w.renderer->info()->timerQueries) GTEST_SKIP() << "the driver has no timer queries";
  // Timer queries give their results some time after the commands they measure, so several frames
  // are drawn before a figure is required.
  for (int frame = 0; frame < 4; ++frame) {
    w.Draw();
    // The first frame may go unmeasured; none is measured as taking seconds.
    EXPECT_LT(w.renderer->lastStats().gpuSeconds, 1) << frame;
  }
  EXPECT_GT(w.renderer->lastStats().gpuSeconds, 0);
}

// Reads a PNG with Python's imaging library, a decoder of its own, as raw RGB bytes.
bool DecodeElsewhere(const std::string& png, std::vector<std::uint8_t>& rgb, int& width,
                     int& height) {
  // The pixels come back through a file beside the PNG, while the size comes through the command's
  // output.
  const std::string raw = png + ".rgb";
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]);"
      " im = im.convert('RGB'); open(sys.argv[2], 'wb').write(im.tobytes());"
      " print(im.size[0], im.size[1])\" '" +
      png + "' '" + raw + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  // If the script fails it prints no size; the zeros then make the function return false.
  if (std::fscanf(pipe, "%d %d", &width, &height) != 2) width = height = 0;
  // Waits for the script to end, so the raw file is complete before it is read below.
  const int status = pclose(pipe);
  std::ifstream in(raw, std::ios::binary);
  rgb.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(raw);
  // Both are needed: the script must have ended without an error and have printed a usable size.
  return status == 0 && width > 0;
}

TEST(Screenshot, TheFileDecodesToTheFrameBuffersPixels) {
  RenderWorld w;
  w.AddImage("Red", 10, 10, 100, 50, kRed);
  AddText(w, "截图 ok", 120, 100, 180, 60, 28);
  // A reference to the world's own frame buffer; nothing is drawn after this, so it still holds
  // the pixels that were written to the file.
  const engine::FrameBuffer& frame = w.Draw();
  // The process number keeps test runs at the same time from sharing a file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("render-shot-" + std::to_string(getpid()) + ".png"))
                               .string();
  std::string error;
  ASSERT_TRUE(Screenshot::WritePng(frame, path, error)) << error;
  std::vector<std::uint8_t> rgb;
  int width = 0, height = 0;
  const bool decoded = DecodeElsewhere(path, rgb, width, height);
  // Removed before the skip and the checks, any of which may leave the test early.
  std::filesystem::remove(path);
  if (!decoded) GTEST_SKIP() << "python3-pil is not installed (tools/install-deps)";
  ASSERT_EQ(width, frame.width());
  ASSERT_EQ(height, frame.height());
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  std::size_t differing = 0;
  // The frame has four bytes a pixel and the decoded picture three, so the two indices move at
  // different steps and alpha is not compared. Both start at the top row, so a picture written
  // upside down would differ.
  for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3)
    differing += rgb[j] != frame.pixels()[i] || rgb[j + 1] != frame.pixels()[i + 1] ||
                 rgb[j + 2] != frame.pixels()[i + 2];
  EXPECT_EQ(differing, 0u);
  // Makes sure the text was really in the picture, so the comparison covered smoothed glyphs and
  // not just flat areas.
  EXPECT_GT(w.InkIn(120, 100, 300, 160), 50);
}

}  // namespace
}  // namespace quill::render
