#pragma once
// Draws the scene of the current World: the screen is cleared, world objects are drawn
// through the scene's cameras, then every canvas's graphics in the UI draw list's order
// (canvases by sorting order, children after parents), clipped by the masks above them,
// then the frame-time overlay when it is on. Every graphic becomes textured, coloured
// triangles for SDL_RenderGeometry, gathered in batches of one texture and clip each.
//
// The same walk serves a desktop window (the device over its SDL_Renderer) and a headless
// client (SDL's software renderer over the World's frame buffer). Headless, the renderer
// is the World's screen painter: it draws only when someone reads the screen.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/ui/MeshBuilder.h"
#include "engine/ui/UIDrawList.h"
#include "engine/world/Mesh.h"
#include "engine/world/SkinnedMeshRenderer.h"
#include "render/GeometryBatch.h"
#include "render/GlyphAtlas.h"
#include "render/RenderDevice.h"
#include "render/TextureCache.h"

namespace quill::engine {
class Camera;
class GameObject;
}  // namespace quill::engine
namespace quill::engine::ui {
class SpriteRenderer;
class Text;
}  // namespace quill::engine::ui

namespace quill::render {

struct DrawStats {
  int drawCalls = 0;
  int triangles = 0;
  int graphics = 0;
  double seconds = 0;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Headless: draws into the current World's frame buffer and becomes its screen painter.
  // False (with the reason logged) when SDL's software renderer cannot start.
  bool AttachFrameBuffer();
  // Draws into a window. False with the reason logged.
  bool AttachWindow(SDL_Window* window);
  bool attached() const noexcept { return device_ != nullptr; }
  RenderDevice* device() const noexcept { return device_.get(); }

  void SetClearColor(const engine::Color& color) { clear_ = color; }
  // Lines drawn over everything at the upper left (the frame-time overlay), empty for none.
  void SetOverlayLines(std::vector<std::string> lines) { overlay_ = std::move(lines); }

  // Draws the current frame. A window's picture shows on Present; a headless one is in
  // the frame buffer at once.
  void DrawFrame();
  void Present();
  // Draws the frame and leaves its pixels in the World's frame buffer (a window's are read
  // back from it).
  const engine::FrameBuffer& DrawToFrameBuffer();

  const DrawStats& lastStats() const noexcept { return stats_; }
  // Copies every draw call of the frames drawn from now on (null: stops).
  void RecordDrawCalls(std::vector<RecordedBatch>* record) { batch_.RecordInto(record); }
  // Frames drawn so far (a headless client draws only those someone reads).
  long framesDrawn() const noexcept { return framesDrawn_; }
  const TextureCache& textures() const noexcept { return textures_; }
  const GlyphAtlas& glyphs() const noexcept { return glyphs_; }

 private:
  bool Ready();
  void DrawWorld();
  void DrawCamera(engine::Camera& camera);
  void DrawWorldMesh(engine::Camera& camera, const engine::ui::MeshBuilder& mesh,
                     const engine::Matrix4x4& toWorld, SDL_Texture* texture, const SDL_Rect& clip);
  void DrawCanvases();
  void DrawGraphic(const engine::ui::UIDrawEntry& entry);
  void DrawText(engine::ui::Text& text, const engine::ui::UIDrawEntry& entry, const SDL_Rect* clip);
  void DrawOverlay();
  bool ClipFor(const engine::ui::UIDrawEntry& entry, SDL_Rect& clip) const;
  SDL_Vertex ToScreen(const engine::Matrix4x4& toWorld, const engine::ui::UIVertex& v, float u,
                      float v2) const;

  std::unique_ptr<RenderDevice> device_;
  int deviceGeneration_ = -1;
  TextureCache textures_;
  GlyphAtlas glyphs_;
  GeometryBatch batch_;
  engine::ui::UIDrawList drawList_;
  engine::Color clear_ = engine::Color::black();
  std::vector<std::string> overlay_;
  DrawStats stats_;
  struct WorldItem {
    engine::GameObject* object = nullptr;
    engine::ui::SpriteRenderer* sprite = nullptr;
    // A world mesh, drawn through its renderer's first material (none: vertex colours).
    const engine::Mesh* mesh = nullptr;
    const engine::Renderer* renderer = nullptr;
    const engine::SkinnedMeshRenderer* skinned = nullptr;
    SDL_Texture* texture = nullptr;
    int order = 0;
    float depth = 0;
  };
  std::vector<WorldItem> worldItems_;
  engine::ui::MeshBuilder spriteMesh_;
  engine::Mesh skinnedMesh_;
  std::vector<bool> dropped_;
  std::vector<SDL_Vertex> textVertices_;
  bool painter_ = false;
  long framesDrawn_ = 0;
};

}  // namespace quill::render
