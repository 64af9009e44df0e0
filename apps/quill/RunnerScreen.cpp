/*
 * Turns the world's frames into pictures through two hooks on the frame loop. The constructor
 * opens the window if one is wanted, binds the renderer and registers the hooks; from then on the
 * loop drives the work. The hook at the start of a frame takes the time stamps and pumps window
 * events, and the hook at its end feeds the overlay, draws and writes the screenshots that are
 * due. The world is held by reference and must outlive the object.
 */
#include "RunnerScreen.h"

#include <chrono>

#include "engine/runtime/World.h"
#include "lua/CallGuard.h"
#include "render/DesktopWindow.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"

namespace quill::app {

namespace {
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RunnerScreen::RunnerScreen(engine::World& world, const ScreenOptions& options,
                           const std::string& title)
    : world_(world), options_(options), taken_(options.screenshots.size(), false) {
  world_.SetScreenSize(options_.width, options_.height);
  renderer_ = std::make_unique<render::Renderer>();
  if (options_.window) {
    std::string error;
    window_ = render::DesktopWindow::Open(options_.width, options_.height, title, error);
    if (window_ && !renderer_->AttachWindow(window_->window())) window_.reset();
    if (!window_) {
      world_.log().Error("The window could not open: " + (error.empty() ? "no renderer" : error) +
                         "; the client goes on headless");
    } else {
      int w = 0, h = 0;
      SDL_GetWindowSizeInPixels(window_->window(), &w, &h);
      // The size asked for was set above and stands when headless; a real window reports its size
      // in pixels, which can differ on a scaled display, for example 2560 x 1440 for 1280 x 720.
      if (w > 0 && h > 0) world_.SetScreenSize(w, h);
      world_.log().Info("Window opened: " + std::to_string(w) + " x " + std::to_string(h) +
                        ", drawn with " + renderer_->info()->version + " on \"" +
                        renderer_->info()->renderer + "\"");
    }
  }
  if (!window_) renderer_->AttachFrameBufferWhenRead();
  if (options_.overlay) lua::TimeScriptCalls(true);
  hooks_.push_back(world_.loop().AddHook(engine::FramePhase::FrameStart, "Screen input",
                                         [this] { FrameStart(); }));
  hooks_.push_back(world_.loop().AddHook(engine::FramePhase::EndOfFrame, "Screen drawing",
                                         [this] { EndOfFrame(); }));
}

RunnerScreen::~RunnerScreen() {
  if (options_.overlay) lua::TimeScriptCalls(false);
  // The hooks capture this, so they must be off the loop before the members they use are
  // destroyed.
  for (engine::FrameLoop::HookId id : hooks_) world_.loop().RemoveHook(id);
  renderer_.reset();  // its GL objects and context go before the window
  window_.reset();
}

void RunnerScreen::FrameStart() {
  frameStart_ = Now();
  scriptAtStart_ = lua::ScriptSecondsSoFar();
  if (window_) window_->PumpEvents();
}

void RunnerScreen::EndOfFrame() {
  const std::int64_t frame = world_.time().frameCount;
  // The overlay text is set before this frame is drawn, so its draw figures come from an earlier
  // draw, while the update and script times are this frame's.
  if (options_.overlay) {
    render::FrameSample sample;
    sample.frameStart = frameStart_;
    sample.updateSeconds = Now() - frameStart_;
    sample.scriptSeconds = lua::ScriptSecondsSoFar() - scriptAtStart_;
    sample.drawSeconds = renderer_->lastStats().seconds;
    sample.drawCalls = renderer_->lastStats().drawCalls;
    sample.gpuSeconds = renderer_->lastStats().gpuSeconds;
    overlay_.Add(sample);
    renderer_->SetOverlayLines(overlay_.Lines());
  }
  if (window_) {
    renderer_->DrawFrame();
    bool due = false;
    for (std::size_t i = 0; i < taken_.size(); ++i)
      due = due || (!taken_[i] && options_.screenshots[i].frame == frame);
    // The pixels are read between drawing and presenting, because the content of a back buffer is
    // undefined after a swap.
    if (due) renderer_->ReadBack();
    TakeScreenshots(frame);
    renderer_->Present();
  } else {
    TakeScreenshots(frame);
  }
}

void RunnerScreen::TakeScreenshots(std::int64_t frame) {
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    const ScreenshotRequest& shot = options_.screenshots[i];
    if (taken_[i] || shot.frame != frame) continue;
    // Marked before the write, so a shot whose file fails is logged here and not again by
    // ReportMissed.
    taken_[i] = true;
    // Headless, the frame is drawn here for the occasion; a window's was read back above.
    const engine::FrameBuffer& pixels =
        window_ ? world_.frameBuffer() : renderer_->DrawToFrameBuffer();
    std::string error;
    if (render::Screenshot::WritePng(pixels, shot.path, error))
      world_.log().Info("Screenshot of frame " + std::to_string(frame) + " written to \"" +
                        shot.path + "\"");
    else
      world_.log().Error("Screenshot of frame " + std::to_string(frame) +
                         " was not written: " + error);
  }
}

// A shot asked for at frame 500 in a run of 300 frames still has its taken_ flag false and is
// named here.
void RunnerScreen::ReportMissed(std::int64_t framesRun) const {
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    if (taken_[i]) continue;
    world_.log().Warning("Screenshot \"" + options_.screenshots[i].path + "\" of frame " +
                         std::to_string(options_.screenshots[i].frame) +
                         " was not taken: the client ran " + std::to_string(framesRun) + " frames");
  }
}

}  // namespace quill::app
