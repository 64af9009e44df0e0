/*
 * Owns one SDL renderer that draws either into a window or straight into the memory of a
 * FrameBuffer. In the second case the pixels are already where the caller wants them, so ReadBack
 * and Present do nothing. Follow keeps the renderer matched to a frame buffer that may change
 * between frames, while a window's size is taken over by NoteWindowSize.
 */
#include "render/RenderDevice.h"

#include <algorithm>

namespace quill::render {

namespace {
// SDL's software renderer states no limit; this keeps one texture below 256 MiB.
constexpr int kSoftwareMaxTextureSide = 8192;

// RGBA bytes in memory, whatever the machine's byte order.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_RGBA32;
}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::ForFrameBuffer(engine::FrameBuffer& frame,
                                                           std::string& error) {
  std::unique_ptr<RenderDevice> device(new RenderDevice());
  if (!device->MakeSoftware(frame, error)) return nullptr;
  return device;
}

std::unique_ptr<RenderDevice> RenderDevice::ForWindow(SDL_Window* window, std::string& error) {
  std::unique_ptr<RenderDevice> device(new RenderDevice());
  device->window_ = window;
  device->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  // Flags of 0 let SDL take any driver it has, so a machine without acceleration still gets a
  // picture.
  if (!device->renderer_) device->renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (!device->renderer_) {
    error = std::string("SDL cannot draw into the window: ") + SDL_GetError();
    return nullptr;
  }
  device->ReadInfo();
  device->NoteWindowSize();
  return device;
}

RenderDevice::~RenderDevice() {
  // The software renderer draws into surface_, so it has to go before the surface does.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool RenderDevice::MakeSoftware(engine::FrameBuffer& frame, std::string& error) {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
  surfacePixels_ = nullptr;
  // Destroying a renderer also frees its textures. The count rises even if the steps below fail,
  // because the old textures are gone either way.
  ++generation_;
  width_ = frame.width();
  height_ = frame.height();
  if (width_ <= 0 || height_ <= 0) {
    error = "the screen has no pixels (" + std::to_string(width_) + " x " +
            std::to_string(height_) + ")";
    return false;
  }
  // The surface borrows the frame's pixels without copying or owning them, so they must stay in
  // place while it is used. A row is width_ * 4 bytes, 5120 for a width of 1280.
  surface_ = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels().data(), width_, height_, 32,
                                                width_ * 4, kFrameFormat);
  if (!surface_) {
    error = std::string("SDL cannot wrap the frame buffer: ") + SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    error = std::string("SDL's software renderer did not start: ") + SDL_GetError();
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    return false;
  }
  // Set only after everything has succeeded; Follow compares it to notice that the storage has
  // moved.
  surfacePixels_ = frame.pixels().data();
  ReadInfo();
  // The cap applies to the software path alone: a reported 16384 becomes 8192 here, while a
  // window's renderer keeps what ReadInfo found.
  maxTextureSide_ = maxTextureSide_ > 0 ? std::min(maxTextureSide_, kSoftwareMaxTextureSide)
                                        : kSoftwareMaxTextureSide;
  return true;
}

void RenderDevice::ReadInfo() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    backend_ = info.name ? info.name : "";
    // The smaller side counts, so a square texture of this size fits both limits.
    maxTextureSide_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  if (maxTextureSide_ <= 0) maxTextureSide_ = kSoftwareMaxTextureSide;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

bool RenderDevice::Follow(engine::FrameBuffer& frame) {
  if (windowed()) return renderer_ != nullptr;
  // Size alone is not enough: a buffer of equal size may have new storage, and the surface would
  // still write to the old address. After a failed rebuild renderer_ is null, so the next call
  // tries again.
  if (renderer_ && frame.width() == width_ && frame.height() == height_ &&
      frame.pixels().data() == surfacePixels_)
    return true;
  std::string error;
  return MakeSoftware(frame, error);
}

void RenderDevice::NoteWindowSize() {
  if (!renderer_) return;
  int w = 0, h = 0;
  // This size is in pixels, which on a scaled desktop differs from the window's own size. If the
  // query fails, the former size stays.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) {
    width_ = w;
    height_ = h;
  }
}

// Call this before Present, as SDL does not promise the drawn picture is still there afterwards.
// The frame is resized first, so that height_ rows of width_ * 4 bytes fit.
void RenderDevice::ReadBack(engine::FrameBuffer& frame) {
  if (!windowed() || !renderer_) return;
  if (frame.width() != width_ || frame.height() != height_) frame.Resize(width_, height_);
  SDL_RenderReadPixels(renderer_, nullptr, kFrameFormat, frame.pixels().data(), width_ * 4);
}

void RenderDevice::Present() {
  if (windowed() && renderer_) SDL_RenderPresent(renderer_);
}

}  // namespace quill::render
