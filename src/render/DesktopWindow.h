#pragma once
// The client's desktop window (SDL2): it stands for the phone's screen. Mouse presses,
// moves and releases become the UI's pointer events (the same the tests inject), typed
// text goes to the open on-screen keyboard (the focused input field), Backspace, Enter and
// Escape edit, confirm and cancel it, a resize changes the World's screen size (and so
// what ScreenRatioInfo reads), and closing the window asks the client to quit, which then
// goes through the usual quit order.

#include <SDL.h>

#include <memory>
#include <string>

namespace quill::render {

class DesktopWindow {
 public:
  // Null with the reason in `error` when there is no display or SDL cannot open one.
  static std::unique_ptr<DesktopWindow> Open(int width, int height, const std::string& title,
                                             std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  SDL_Window* window() const noexcept { return window_; }
  // Handles every event waiting (the runner calls it at the start of each frame).
  void PumpEvents();
  // How many window events (pointer, keys, text) reached the client; for logs and tests.
  long handledEvents() const noexcept { return handled_; }

 private:
  DesktopWindow() = default;
  static void ReleaseSdl();
  void Handle(const SDL_Event& event);
  void Resized();
  // A window point (from the top) as a screen point (pixels from the lower left).
  float ScreenX(int x) const;
  float ScreenY(int y) const;

  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;
  long handled_ = 0;
};

}  // namespace quill::render
