/*
 * Gives the drawing code input it cannot use and checks that it carries on or refuses with a
 * reason. A bad texture or font is replaced by something drawable, so those tests draw a frame and
 * look at its pixels as well as the log. Screenshot::WritePng and DesktopWindow::Open report
 * failure through their return value and an error text instead. Each test has its own RenderWorld,
 * which draws without a window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "engine/runtime/LogCapture.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Text.h"
#include "render/DesktopWindow.h"
#include "render/Screenshot.h"

namespace quill::render {
namespace {

using testing::RenderWorld;
using testing::SolidTexture;

TEST(RenderBadInput, ATextureTooLargeForTheRendererIsDrawnInPlainColourAndLoggedOnce) {
  RenderWorld w;
  engine::LogCapture log;
  // One past the limit in width alone. A height of 1 keeps the memory small: with a limit of 16384
  // the pixels take 16385 * 4 = 65540 bytes.
  const int side = w.renderer->info()->maxTextureSide + 1;
  auto texture = std::make_shared<engine::Texture>();
  texture->name = "huge";
  texture->width = side;
  texture->height = 1;
  texture->rgba.assign(static_cast<std::size_t>(side) * 4, 0);  // transparent black if drawn
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = texture;
  sprite->rect = {0, 0, static_cast<float>(side), 1};
  engine::ui::Image* image = w.AddImage("Huge", 10, 10, 50, 50, {0, 0, 1, 1});
  image->SetSprite(sprite);
  w.Draw();
  // The second frame meets the same texture again and must not log it again.
  w.Draw();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "\"huge\" is " + std::to_string(side)), 1u)
      << log.Text();
  // The point lies inside the image's square, which runs from 10 to 60. The image colour is blue
  // and the texture transparent black, so strong blue means the colour was drawn without the
  // texture.
  EXPECT_GT(w.At(30, 30).b, 200);
  // A texture whose pixels are missing (a size-only description) draws the same way.
  auto empty = std::make_shared<engine::Texture>();
  empty->width = 8;
  empty->height = 8;
  sprite->texture = empty;
  // The sprite is the same object with another texture in it, so it is handed to the image again
  // before the next frame.
  image->SetSprite(sprite);
  w.Draw();
  EXPECT_GT(w.At(30, 30).b, 200);
}

TEST(RenderBadInput, AFontFileThatIsNoFontFallsBackToTheDefaultAndStillDraws) {
  RenderWorld w;
  const auto bogus = std::filesystem::temp_directory_path() /
                     ("render-notafont-" + std::to_string(getpid()) + ".ttf");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // SetFont names it.
  std::ofstream(bogus) << "this is not a font";
  engine::LogCapture log;
  auto* text = w.Place("Text", 10, 10, 300, 60)->gameObject()->AddComponent<engine::ui::Text>();
  text->SetFont(bogus.string());
  text->SetText("Still here");
  text->SetFontSize(24);
  w.Draw();
  std::filesystem::remove(bogus);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "could not be loaded")) << log.Text();
  // Counts drawn pixels in the text's box; more than 50 shows that glyphs appeared, whatever their
  // shapes.
  EXPECT_GT(w.InkIn(10, 10, 310, 70), 50);
}

TEST(RenderBadInput, AScreenshotPathThatCannotBeWrittenIsRefusedWithItsReason) {
  RenderWorld w;
  w.AddImage("Red", 0, 0, 10, 10, {1, 0, 0, 1});
  const engine::FrameBuffer& frame = w.Draw();
  const auto folder =
      std::filesystem::temp_directory_path() / ("render-shots-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Three ways to fail: a parent folder that does not exist, a path that is itself a folder, and
  // an empty path.
  for (const std::string& path :
       {(folder / "missing" / "shot.png").string(), folder.string(), std::string()}) {
    std::string error;
    EXPECT_FALSE(Screenshot::WritePng(frame, path, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  // Nothing half-written is left beside the target.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

TEST(RenderBadInput, AWindowWithoutADisplayIsRefusedWithItsReason) {
  RenderWorld w;
  const char* display = std::getenv("DISPLAY");
  // Copied because setenv below may invalidate the pointer that getenv returned.
  const std::string saved = display ? display : "";
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string savedDriver = driver ? driver : "";
  setenv("DISPLAY", ":9871", 1);  // no server there
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  auto window = DesktopWindow::Open(320, 240, "test", error);
  // The old pointer is just tested for null, which tells a variable that was not set from one that
  // was set but empty. The value itself comes from the copy.
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (driver)
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(window, nullptr);
  EXPECT_NE(error.find("display"), std::string::npos) << error;
  // Headless drawing goes on.
  w.AddImage("Red", 0, 0, 10, 10, {1, 0, 0, 1});
  w.Draw();
  EXPECT_GT(w.At(5, 5).r, 200);
}

}  // namespace
}  // namespace quill::render
