#pragma once
// A headless client with a small screen, one canvas and the renderer drawing into the
// frame buffer, with helpers that place graphics by their lower-left corner in screen
// pixels and read pixels the way the screen counts them (from the lower left).

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/frame/ManualClock.h"
#include "engine/runtime/ScreenPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "render/Renderer.h"

namespace quill::render::testing {

using engine::Color;

class RenderWorld {
 public:
  explicit RenderWorld(int width = 320, int height = 240)
      : world(std::make_unique<engine::ManualClock>(1.0 / 60)) {
    world.SetScreenSize(width, height);
    canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::ui::RectTransform>();
    canvas = canvasObject->AddComponent<engine::ui::Canvas>();
    renderer = std::make_unique<Renderer>();
    attached = renderer->AttachFrameBuffer();
  }

  static engine::ui::RectTransform* Place(engine::GameObject* parent, const std::string& name,
                                          float x, float y, float w, float h) {
    engine::GameObject* o = engine::GameObject::Create(name, parent);
    auto* rect = o->AddComponent<engine::ui::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x, y});
    return rect;
  }
  engine::ui::RectTransform* Place(const std::string& name, float x, float y, float w, float h) {
    return Place(canvasObject, name, x, y, w, h);
  }
  engine::ui::Image* AddImage(const std::string& name, float x, float y, float w, float h,
                              Color color, engine::GameObject* parent = nullptr) {
    auto* image = Place(parent ? parent : canvasObject, name, x, y, w, h)
                      ->gameObject()
                      ->AddComponent<engine::ui::Image>();
    image->SetColor(color);
    return image;
  }

  // Draws these items in the world from now on, beside the scene's renderers.
  void AddItems(std::vector<DrawItem> items) {
    renderer->AddItemSource(
        [items = std::move(items)](std::vector<DrawItem>& out, std::size_t count) {
          for (const DrawItem& item : items) {
            if (count == out.size())
              out.push_back(item);
            else
              out[count] = item;
            ++count;
          }
          return count;
        });
  }

  // Draws the frame the way a screenshot asks for it.
  const engine::FrameBuffer& Draw() { return engine::ScreenPainter::Instance().PaintedFrame(); }
  // Pixel x, y counted from the lower left, as bytes.
  struct Rgb {
    int r, g, b;
  };
  Rgb At(int x, int y) {
    const engine::FrameBuffer& f = world.frameBuffer();
    const auto& p = f.pixels();
    const std::size_t at = (static_cast<std::size_t>(f.height() - 1 - y) * f.width() + x) * 4;
    return {p[at], p[at + 1], p[at + 2]};
  }
  bool Ink(int x, int y) {
    Rgb c = At(x, y);
    return c.r + c.g + c.b > 60;
  }
  // Pixels with ink in the rectangle [x0, x1) x [y0, y1).
  int InkIn(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(world.screen().height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(world.screen().width, x1); ++x) n += Ink(x, y);
    return n;
  }

  engine::World world;
  engine::GameObject* canvasObject;
  engine::ui::Canvas* canvas;
  std::unique_ptr<Renderer> renderer;
  bool attached = false;
};

inline std::shared_ptr<engine::Texture> SolidTexture(int w, int h, Color color,
                                                     const std::string& name = "solid") {
  auto t = std::make_shared<engine::Texture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < t->rgba.size(); i += 4) {
    t->rgba[i] = Color::ToByte(color.r);
    t->rgba[i + 1] = Color::ToByte(color.g);
    t->rgba[i + 2] = Color::ToByte(color.b);
    t->rgba[i + 3] = Color::ToByte(color.a);
  }
  return t;
}

}  // namespace quill::render::testing
