#pragma once
// Where the renderer's triangles go: an SDL_Renderer over a desktop window (the machine's
// accelerated backend when it has one), or SDL's software renderer over the World's frame
// buffer, which needs no display at all. The renderer draws through the same SDL calls in
// both cases; only making the device and reading its pixels back differ.

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/runtime/FrameBuffer.h"

namespace quill::render {

class RenderDevice {
 public:
  // Draws into `frame` (which must outlive the device); null with the reason in `error`.
  static std::unique_ptr<RenderDevice> ForFrameBuffer(engine::FrameBuffer& frame,
                                                      std::string& error);
  // Draws into the window; null with the reason in `error`.
  static std::unique_ptr<RenderDevice> ForWindow(SDL_Window* window, std::string& error);
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  SDL_Renderer* renderer() const noexcept { return renderer_; }
  bool windowed() const noexcept { return window_ != nullptr; }
  const std::string& backendName() const noexcept { return backend_; }
  // Pixels of the drawing surface (a window's output size may differ from its size on a
  // scaled desktop).
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  // The largest texture side the backend takes.
  int maxTextureSide() const noexcept { return maxTextureSide_; }

  // A headless device follows a frame buffer that changed size (textures made before are
  // then gone: `generation` counts such losses). True when it is ready to draw.
  bool Follow(engine::FrameBuffer& frame);
  int generation() const noexcept { return generation_; }
  // A window's device notes its new output size.
  void NoteWindowSize();

  // After drawing: a window's picture is read back into `frame` (which is resized to the
  // output); a headless device drew straight into it already.
  void ReadBack(engine::FrameBuffer& frame);
  void Present();

 private:
  RenderDevice() = default;
  bool MakeSoftware(engine::FrameBuffer& frame, std::string& error);
  void ReadInfo();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  const void* surfacePixels_ = nullptr;
  std::string backend_;
  int width_ = 0;
  int height_ = 0;
  int maxTextureSide_ = 0;
  int generation_ = 0;
};

}  // namespace quill::render
