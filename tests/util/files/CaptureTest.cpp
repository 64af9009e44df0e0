/*
 * Checks screen captures and their quarter turn, pixel by pixel in memory and then as JPEG files
 * decoded again with TurboJPEG. Images count rows from the bottom while the frame buffer counts
 * them from the top, so the expected positions are flipped between the two. The capture functions
 * take no world argument, so each test that captures keeps a World alive and sets its screen size
 * first.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "TestFolder.h"
#include "engine/runtime/World.h"
#include "util/GameUtilsFiles.h"
#include "util/ScreenPixels.h"

namespace quill::util {
namespace {

using testing_files::ReadAll;
using testing_files::TestFolder;

// Stores each pixel's own coordinates as its first two bytes, so a moved pixel still tells where
// it came from. The casts keep this unambiguous for coordinates up to 255.
CapturedImage Numbered(int w, int h) {
  CapturedImage image;
  image.width = w;
  image.height = h;
  image.channels = 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x));
      image.pixels.push_back(static_cast<std::uint8_t>(y));
      image.pixels.push_back(7);
    }
  return image;
}

TEST(CaptureTest, RotateTurnsAQuarterClockwise) {
  const CapturedImage source = Numbered(4, 2);
  const CapturedImage turned = GameUtilsFiles::RotateTexture(source);
  ASSERT_EQ(turned.width, 2);
  ASSERT_EQ(turned.height, 4);
  // The source has three channels; the turn adds an alpha channel, checked below to be 255.
  EXPECT_EQ(turned.channels, 4);
  // The top-right pixel of the result is the source's top-left one (x 0, y 1).
  const std::uint8_t* topRight = turned.Pixel(1, 3);
  EXPECT_EQ(topRight[0], 0);
  EXPECT_EQ(topRight[1], 1);
  EXPECT_EQ(topRight[3], 255);
  // Source (x, y) must land at column y, row 3 - x: the lower right pixel (3, 0) goes to (0, 0),
  // the lower left (0, 0) to (0, 3).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(turned.Pixel(y, 4 - 1 - x)[0], x);
}

TEST(CaptureTest, CaptureReadsTheFrameFromTheLowerLeft) {
  engine::World world;
  world.SetScreenSize(8, 4);
  world.frameBuffer().SetPixel(0, 3, engine::Color(1, 0, 0));  // frame rows count from the top
  world.frameBuffer().SetPixel(7, 0, engine::Color(0, 0, 1));
  // The fractional width is cut, not rounded: 8.9 gives 8 columns.
  const CapturedImage image = GameUtilsFiles::CaptureScreen(0, 0, 8.9f, 4);
  ASSERT_EQ(image.width, 8);
  ASSERT_EQ(image.height, 4);
  EXPECT_EQ(image.Pixel(0, 0)[0], 255);  // lower left
  EXPECT_EQ(image.Pixel(7, 3)[2], 255);  // upper right
  // The area starts at (6, 2), so the blue pixel at screen (7, 3) is found at (1, 1), and (3, 3)
  // would be screen (9, 5), outside the 8 by 4 screen.
  const CapturedImage offset = GameUtilsFiles::CaptureScreen(6, 2, 4, 4);
  EXPECT_EQ(offset.Pixel(1, 1)[2], 255);
  EXPECT_EQ(offset.Pixel(3, 3)[2], 0);  // beyond the screen: black
  EXPECT_THROW(GameUtilsFiles::CaptureScreen(0, 0, 0, 4), std::invalid_argument);
}

TEST(CaptureTest, SavedCaptureIsAJpegOfTheRightSize) {
  engine::World world;
  world.SetScreenSize(64, 32);
  world.frameBuffer().Clear(engine::Color(0, 1, 0));
  TestFolder folder;
  GameUtilsFiles::CaptureScreenAndSave(0, 0, 40, 20, folder / "shot.jpg");
  GameUtilsFiles::CaptureScreenAndRotateSave(0, 0, 40, 20, folder / "turned.jpg");
  // The turned picture has its sides swapped, 20 by 40 for a captured area of 40 by 20.
  for (auto [name, w, h] : {std::tuple{"shot.jpg", 40, 20}, std::tuple{"turned.jpg", 20, 40}}) {
    const auto jpeg = ReadAll(folder / name);
    tjhandle d = tjInitDecompress();
    int width = 0, height = 0, sub = 0, space = 0;
    // The header comes first because its width and height size the buffer for the decoded pixels.
    ASSERT_EQ(tjDecompressHeader3(d, jpeg.data(), jpeg.size(), &width, &height, &sub, &space), 0)
        << name;
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    // A pitch of 0 means rows without padding, which matches the width * height * 3 bytes reserved
    // above.
    ASSERT_EQ(tjDecompress2(d, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0),
              0);
    // JPEG is lossy, so the colour is checked against bounds and not for equality.
    EXPECT_GT(rgb[1], 240);  // green survives the encoding
    EXPECT_LT(rgb[0], 15);
    tjDestroy(d);
  }
}

}  // namespace
}  // namespace quill::util
