#pragma once
// Draws the scene of the current World with OpenGL ES 3.0: the screen is cleared, the
// world is drawn through each active camera (WorldPass: depth-tested, opaque front to
// back, transparent back to front, with the materials' shaders), then every canvas's
// graphics in the UI draw list's order (canvases by sorting order, children after
// parents), clipped by the masks above them, then the frame-time overlay when it is on.
// The UI is batched by texture into one vertex buffer a frame (UIBatch).
//
// A desktop window and a headless client draw with the same code into a framebuffer of
// our own (RenderTarget); the window's context comes from SDL2, the headless one from EGL
// on Mesa's surfaceless platform. Headless, the renderer is the World's screen painter:
// it draws only when someone reads the screen. When no context can be made the renderer
// says why once and draws nothing; a lost context is replaced by a new one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/runtime/FrameBuffer.h"
#include "engine/ui/MeshBuilder.h"
#include "engine/ui/UIDrawList.h"
#include "render/DrawItem.h"
#include "render/GlContext.h"
#include "render/GlyphAtlas.h"
#include "render/GpuTimer.h"
#include "render/MeshCache.h"
#include "render/RenderTarget.h"
#include "render/SceneWalker.h"
#include "render/ShaderLibrary.h"
#include "render/TextureCache.h"
#include "render/UIBatch.h"
#include "render/WorldPass.h"

namespace quill::engine::ui {
class Text;
}  // namespace quill::engine::ui

namespace quill::render {

struct DrawStats {
  int drawCalls = 0;
  int triangles = 0;
  int graphics = 0;
  double seconds = 0;      // on the CPU, drawing the frame
  double gpuSeconds = -1;  // the GPU's time of the latest frame measured; -1: unknown
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Headless: draws at the current World's frame buffer size and becomes its screen
  // painter. False (with the reason logged) when no context can be made; the painter
  // then leaves the frame buffer as it is. `maker` replaces EGL's context (tests).
  bool AttachFrameBuffer(ContextMaker maker = {});
  // The same, but the context is made when a frame's pixels are first read: a headless
  // client nobody looks at never loads the driver (a software one is a hundred MB).
  void AttachFrameBufferWhenRead(ContextMaker maker = {});
  // Draws into a window made with SDL_WINDOW_OPENGL. False with the reason logged.
  bool AttachWindow(SDL_Window* window);
  bool attached() const noexcept { return context_ != nullptr; }
  // The driver's figures (null while there is no context).
  const GlInfo* info() const noexcept { return context_ ? &context_->info() : nullptr; }
  GlContext* context() const noexcept { return context_.get(); }

  void SetClearColor(const engine::Color& color) { clear_ = color; }
  // Lines drawn over everything at the upper left (the frame-time overlay), empty for none.
  void SetOverlayLines(std::vector<std::string> lines) { overlay_ = std::move(lines); }
  void SetWorldLight(const WorldLight& light) { light_ = light; }

  // Draw items of the world beyond the scene's own renderers (systems that draw meshes of
  // their own, tests). A source fills slots from `count` on and returns the new count.
  using ItemSource = std::function<std::size_t(std::vector<DrawItem>& items, std::size_t count)>;
  int AddItemSource(ItemSource source);
  void RemoveItemSource(int id);

  // Draws the current frame. A window's picture shows on Present.
  void DrawFrame();
  void Present();
  // The last frame drawn, into the World's frame buffer.
  void ReadBack();
  // Draws the frame and leaves its pixels in the World's frame buffer.
  const engine::FrameBuffer& DrawToFrameBuffer();

  const DrawStats& lastStats() const noexcept { return stats_; }
  // Copies the UI's vertices and draw calls of the frames drawn from now on (null: stops).
  void RecordUI(UIRecord* record) { batch_.RecordInto(record); }
  // Frames drawn so far (a headless client draws only those someone reads).
  long framesDrawn() const noexcept { return framesDrawn_; }
  TextureCache& textures() noexcept { return textures_; }
  GlyphAtlas& glyphs() noexcept { return glyphs_; }
  ShaderLibrary& shaders() noexcept { return shaders_; }
  MeshCache& meshes() noexcept { return meshes_; }
  GLuint pointSampler() const noexcept { return pointSampler_; }
  GLuint smoothSampler() const noexcept { return smoothSampler_; }
  GLuint targetFramebuffer() const noexcept { return target_.framebuffer(); }

 private:
  bool Ready();
  bool Adopt(std::unique_ptr<GlContext> context);
  void Forget(bool contextAlive);
  bool TargetSize(int& width, int& height);
  void DrawWorld();
  void DrawCanvases();
  void DrawGraphic(const engine::ui::UIDrawEntry& entry);
  void DrawText(engine::ui::Text& text, const engine::ui::UIDrawEntry& entry,
                const ScissorRect* clip);
  void DrawOverlay();
  bool ClipFor(const engine::ui::UIDrawEntry& entry, ScissorRect& clip) const;
  UIVertex2D ToScreen(const engine::Matrix4x4& toWorld, const engine::ui::UIVertex& v, float u,
                      float v2) const;

  ContextMaker maker_;
  std::unique_ptr<GlContext> context_;
  std::string refusedSize_;
  RenderTarget target_;
  TextureCache textures_;
  GlyphAtlas glyphs_;
  ShaderLibrary shaders_;
  MeshCache meshes_;
  UIBatch batch_;
  WorldPass world_;
  GpuTimer timer_;
  SceneWalker walker_;
  GLuint pointSampler_ = 0;
  GLuint smoothSampler_ = 0;
  engine::ui::UIDrawList drawList_;
  engine::Color clear_ = engine::Color::black();
  std::vector<std::string> overlay_;
  WorldLight light_;
  DrawStats stats_;
  std::vector<CameraView> cameras_;
  std::vector<DrawItem> items_;
  std::vector<std::pair<int, ItemSource>> sources_;
  int nextSource_ = 0;
  std::vector<bool> dropped_;
  std::vector<UIVertex2D> textVertices_;
  std::vector<GLuint> textPages_;
  bool painter_ = false;
  bool makeWhenRead_ = false;
  bool drawn_ = false;
  long framesDrawn_ = 0;
};

}  // namespace quill::render
