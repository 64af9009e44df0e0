#pragma once
// Every visible graphic of the scene's canvases in drawing order: root canvases (and
// nested ones that override sorting) by sorting order, ties in scene order; within one,
// depth first, parents before children. Each entry carries what a renderer and the hit
// test need without asking the graphic again: its transform to and from world space, its
// local rectangle and the clip rectangle of the masks above it (world space, which for a
// screen canvas is screen pixels).

#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Object.h"

namespace quill::engine {
class Scene;
}  // namespace quill::engine

namespace quill::engine::ui {

class Canvas;
class Graphic;

struct UIDrawEntry {
  Graphic* graphic = nullptr;  // valid until the scene changes
  ObjectId graphicId = kNoObject;
  const Canvas* canvas = nullptr;
  Matrix4x4 localToWorld;
  Matrix4x4 worldToLocal;
  Rect localRect;
  // Unrotated graphics (nearly all) are hit-tested against their world rectangle.
  bool axisAligned = false;
  Rect worldRect;
  bool clipped = false;
  Rect clip;
  bool raycastTarget = false;
};

class UIDrawList {
 public:
  // Rebuilds when the scene changed since the last build; true if it did.
  bool Refresh(Scene& scene);
  const std::vector<UIDrawEntry>& entries() const noexcept { return entries_; }
  // The topmost raycast target under a world point, or null.
  const UIDrawEntry* HitTest(Vector2 point) const;
  // Every raycast target under the point, topmost first.
  std::vector<const UIDrawEntry*> HitTestAll(Vector2 point) const;
  std::uint64_t builtVersion() const noexcept { return builtVersion_; }

 private:
  void Build(Scene& scene);
  static bool Hits(const UIDrawEntry& entry, Vector2 point);

  // Compact bounds of the raycast targets, in drawing order, so a hit test scans a
  // small array and looks at an entry only where its bounds contain the point.
  struct HitBox {
    Rect bounds;
    std::uint32_t entry;
  };

  std::vector<UIDrawEntry> entries_;
  std::vector<HitBox> hitBoxes_;
  std::uint64_t builtVersion_ = ~std::uint64_t{0};
};

}  // namespace quill::engine::ui
