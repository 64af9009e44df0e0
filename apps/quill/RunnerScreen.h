#pragma once
// What the runner shows: a desktop window (--window) drawn every frame, or nothing at all
// when headless, where a frame is drawn only when its pixels are asked for (a screenshot,
// a script's screen capture). Screenshots (--screenshot FILE --at N) are written at the
// end of their frame in both cases; the frame-time overlay (--overlay) is drawn over the
// screen. A window that cannot open is logged and the client goes on headless.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/FrameLoop.h"
#include "render/FrameTimeOverlay.h"

namespace quill::engine {
class World;
}
namespace quill::render {
class DesktopWindow;
class Renderer;
}  // namespace quill::render

namespace quill::app {

struct ScreenshotRequest {
  std::string path;
  std::int64_t frame = 0;
};

struct ScreenOptions {
  bool window = false;
  int width = 1280;
  int height = 720;
  bool overlay = false;
  std::vector<ScreenshotRequest> screenshots;
};

class RunnerScreen {
 public:
  RunnerScreen(engine::World& world, const ScreenOptions& options, const std::string& title);
  ~RunnerScreen();
  RunnerScreen(const RunnerScreen&) = delete;
  RunnerScreen& operator=(const RunnerScreen&) = delete;

  bool windowed() const noexcept { return window_ != nullptr; }
  // Logs the screenshots whose frame never came.
  void ReportMissed(std::int64_t framesRun) const;

 private:
  void FrameStart();
  void EndOfFrame();
  void TakeScreenshots(std::int64_t frame);

  engine::World& world_;
  ScreenOptions options_;
  std::vector<bool> taken_;
  std::unique_ptr<render::DesktopWindow> window_;
  std::unique_ptr<render::Renderer> renderer_;
  render::FrameTimeOverlay overlay_;
  double frameStart_ = 0;
  double scriptAtStart_ = 0;
  std::vector<engine::FrameLoop::HookId> hooks_;
};

}  // namespace quill::app
