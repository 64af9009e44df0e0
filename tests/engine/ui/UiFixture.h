#pragma once
// A client with a 1280 x 720 screen and one canvas, and helpers to place UI objects on it
// by their lower-left corner in screen pixels.

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/frame/ManualClock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::testing {

class UiWorld {
 public:
  explicit UiWorld(int width = 1280, int height = 720)
      : world(std::make_unique<ManualClock>(1.0 / 60)) {
    world.SetScreenSize(width, height);
    canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<ui::RectTransform>();
    canvas = canvasObject->AddComponent<ui::Canvas>();
  }

  // A child with a rectangle anchored at the parent's lower left, at (x, y) with the size.
  static ui::RectTransform* Place(GameObject* parent, const std::string& name, float x, float y,
                                  float w, float h) {
    GameObject* o = GameObject::Create(name, parent);
    auto* rect = o->AddComponent<ui::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x, y});
    return rect;
  }
  ui::RectTransform* Place(const std::string& name, float x, float y, float w, float h) {
    return Place(canvasObject, name, x, y, w, h);
  }

  ui::EventSystem& events() { return ui::EventSystem::Instance(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.loop().Step();
  }

  World world;
  GameObject* canvasObject;
  ui::Canvas* canvas;
};

}  // namespace quill::engine::testing
