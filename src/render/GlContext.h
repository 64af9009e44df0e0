#pragma once
// An OpenGL ES 3.0 context, the one API the renderer draws with: from EGL on Mesa's
// surfaceless platform for a headless client (no display, no window system: CI, load
// tests, screenshots), or from SDL2 for a desktop window. libepoxy resolves every GL
// call for whichever context is current.
//
// A context can be lost (a driver reset, a GPU gone): CheckLost says so once, and the
// renderer then forgets every GL object it made, which went with the context, and makes a
// new context.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace quill::render {

struct GlInfo {
  std::string version;   // GL_VERSION
  std::string renderer;  // GL_RENDERER ("llvmpipe (LLVM 15.0.6, 256 bits)")
  int maxTextureSide = 0;
  int maxRenderbufferSide = 0;
  int maxViewportWidth = 0;
  int maxViewportHeight = 0;
  int uniformBufferAlignment = 256;
  bool timerQueries = false;  // EXT_disjoint_timer_query
  bool resetStatus = false;   // the driver reports resets (KHR or EXT robustness)
};

class GlContext {
 public:
  // A headless context; null with the reason in `error`.
  static std::unique_ptr<GlContext> Headless(std::string& error);
  // A context drawing into an SDL window made with SDL_WINDOW_OPENGL; null with the reason.
  static std::unique_ptr<GlContext> ForWindow(SDL_Window* window, std::string& error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool windowed() const noexcept { return window_ != nullptr; }
  SDL_Window* window() const noexcept { return window_; }
  const GlInfo& info() const noexcept { return info_; }
  // Makes the context current on this thread; false when it is gone.
  bool MakeCurrent();
  // The window's drawable pixels (0 x 0 headless).
  void DrawableSize(int& width, int& height) const;
  void Present();
  // True once the context is lost (and on every call after).
  bool CheckLost();
  // Destroys the context under the renderer as a driver reset would, for tests of what
  // follows: GL objects made on it are gone, CheckLost is true.
  void SimulateLoss();

 private:
  GlContext() = default;
  bool ReadInfo(std::string& error);
  void Release();

  SDL_Window* window_ = nullptr;
  void* sdlContext_ = nullptr;  // SDL_GLContext
  void* eglDisplay_ = nullptr;  // EGLDisplay
  void* eglContext_ = nullptr;  // EGLContext
  bool lost_ = false;
  GlInfo info_;
};

// Makes the renderer's context; tests hand in one that fails or that they control.
using ContextMaker = std::function<std::unique_ptr<GlContext>(std::string& error)>;

}  // namespace quill::render
