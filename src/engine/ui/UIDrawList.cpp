/*
 * Flattens the scene's canvases into one list of drawable entries and finds those under a point.
 * Build walks every root object with a Builder, which collects entries in one group per sorting
 * canvas, and Finish joins the groups. From the joined list Build derives the hit boxes, which
 * refer to entries by index, so both are replaced together. The hit tests work on this stored
 * state, so after a scene change Refresh has to run before them.
 */
#include "engine/ui/UIDrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

namespace {

// Entries collected under one sorting canvas. A nested canvas without its own sorting adds to the
// group it inherits.
struct Group {
  const Canvas* canvas = nullptr;
  int order = 0;
  std::vector<UIDrawEntry> entries;
};

// The rectangle has no meaning while active is false, which is the state until a mask is met on
// the way down.
struct Clip {
  bool active = false;
  Rect rect;
};

// Takes the smallest upright box around the corners and drops z. For a turned rectangle the box is
// larger than the shape: a unit square at 45 degrees gives one about 1.41 wide.
Rect WorldBounds(const RectTransform& rect) {
  auto corners = rect.GetWorldCorners();
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Vector3& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that do not overlap give a size of zero, not a negative one: x spans 0 to 10 and 20
// to 30 give x0 = 20, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

class Builder {
 public:
  // Depth first, parents before children, without recursion: a UI tree is as deep as
  // scripts make it.
  void Visit(GameObject& root) {
    struct Step {
      GameObject* object;
      Group* group;
      Clip clip;
    };
    std::vector<Step> pending{{&root, nullptr, Clip{}}};
    while (!pending.empty()) {
      // A copy, so changing group and clip below affects this object and its children but not
      // siblings still waiting on the stack.
      auto [object, group, clip] = pending.back();
      pending.pop_back();
      // Skipping here also drops the whole subtree, since its children are pushed only at the end
      // of the loop body.
      if (!object->activeInHierarchy() || object->isBeingDestroyed()) continue;
      if (const Canvas* canvas = object->GetComponent<Canvas>()) {
        if (canvas->isRootCanvas() || canvas->overrideSorting()) {
          // Groups are held by pointer because the pending steps keep their addresses while
          // groups_ grows.
          groups_.push_back(std::make_unique<Group>(Group{canvas, canvas->sortingOrder(), {}}));
          group = groups_.back().get();
        }
      }
      // Runs before the object's mask is read, so a mask clips its descendants and not the
      // graphics beside it. Graphics with no sorting canvas at or above them are left out.
      if (group) AddGraphics(*object, *group, clip);
      if (Mask* mask = object->GetComponent<Mask>(); mask && mask->enabled() && group) {
        if (RectTransform* rect = object->GetComponent<RectTransform>()) {
          Rect bounds = WorldBounds(*rect);
          // Nested masks narrow each other. The clip is also handed on through a nested canvas
          // that starts its own group.
          clip = {true, clip.active ? Intersect(clip.rect, bounds) : bounds};
        }
      }
      // Pushed last to first, so the first child is popped next and its subtree is finished before
      // the second child starts.
      for (std::size_t i = object->childCount(); i-- > 0;)
        pending.push_back({object->GetChild(i), group, clip});
    }
  }

  std::vector<UIDrawEntry> Finish() {
    // Stability keeps canvases of equal order as they were met: orders 0, 5, 0 come out as first,
    // third, second.
    std::stable_sort(groups_.begin(), groups_.end(),
                     [](const auto& a, const auto& b) { return a->order < b->order; });
    std::vector<UIDrawEntry> all;
    for (auto& g : groups_) all.insert(all.end(), g->entries.begin(), g->entries.end());
    return all;
  }

 private:
  static void AddGraphics(GameObject& object, Group& group, const Clip& clip) {
    for (Graphic* graphic : object.GetComponents<Graphic>()) {
      if (!graphic->enabled()) continue;
      UIDrawEntry entry;
      entry.graphic = graphic;
      entry.graphicId = graphic->Id();
      entry.canvas = group.canvas;
      RectTransform& rect = graphic->rectTransform();
      auto corners = rect.GetWorldCorners();  // also settles a position pending from a template
      entry.localToWorld = object.transform()->localToWorldMatrix();
      entry.worldToLocal = object.transform()->worldToLocalMatrix();
      entry.localRect = rect.rect();
      constexpr float kEps = 1e-4f;
      // Edge 0-1 must be vertical and edge 0-3 horizontal. A half turn passes as well, while a
      // quarter turn does not and takes the slower local test in Hits.
      entry.axisAligned = std::fabs(corners[0].x - corners[1].x) < kEps &&
                          std::fabs(corners[0].y - corners[3].y) < kEps;
      if (entry.axisAligned) entry.worldRect = WorldBounds(rect);
      entry.clipped = clip.active;
      entry.clip = clip.rect;
      entry.raycastTarget = graphic->raycastTarget();
      group.entries.push_back(entry);
    }
  }

  std::vector<std::unique_ptr<Group>> groups_;
};

}  // namespace

// Any difference in the version triggers a full rebuild; nothing is patched in place. The starting
// value of all ones makes the first call build.
bool UIDrawList::Refresh(Scene& scene) {
  if (scene.changeVersion() == builtVersion_) return false;
  Build(scene);
  return true;
}

void UIDrawList::Build(Scene& scene) {
  Builder builder;
  for (std::size_t i = 0; i < scene.rootCount(); ++i) builder.Visit(*scene.GetRoot(i));
  entries_ = builder.Finish();
  hitBoxes_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const UIDrawEntry& e = entries_[i];
    if (!e.raycastTarget) continue;
    // A turned graphic has no world rectangle to filter by, so it gets a box that covers
    // practically everything and Hits decides in local space. A mask above still shrinks that box.
    Rect bounds = e.axisAligned ? e.worldRect : Rect(-1e30f, -1e30f, 2e30f, 2e30f);
    if (e.clipped) bounds = Intersect(bounds, e.clip);
    hitBoxes_.push_back({bounds, static_cast<std::uint32_t>(i)});
  }
  // Building may settle template positions, which counts as a change; the list built
  // now already reflects it.
  builtVersion_ = scene.changeVersion();
}

// Cheap rectangle tests come first and the graphic's own Raycast last. The order also matters for
// lifetime: the stored pointer is used only after its id has been looked up.
bool UIDrawList::Hits(const UIDrawEntry& entry, Vector2 point) {
  if (!entry.raycastTarget) return false;
  if (entry.clipped && !entry.clip.Contains(point)) return false;
  Vector3 local;
  if (entry.axisAligned) {
    if (!entry.worldRect.Contains(point)) return false;
    // Raycast takes local coordinates, so the point is converted here too, with z taken as 0.
    local = entry.worldToLocal.MultiplyPoint3x4({point.x, point.y, 0});
  } else {
    local = entry.worldToLocal.MultiplyPoint3x4({point.x, point.y, 0});
    if (!entry.localRect.Contains({local.x, local.y})) return false;
  }
  // A graphic destroyed on its own (without a change of the hierarchy) is skipped.
  if (!Object::Find(entry.graphicId)) return false;
  return entry.graphic->Raycast({local.x, local.y});
}

// Walks the boxes backwards, because what is drawn last lies on top. The result points into
// entries_ and is good until the next rebuild.
const UIDrawEntry* UIDrawList::HitTest(Vector2 point) const {
  for (auto it = hitBoxes_.rbegin(); it != hitBoxes_.rend(); ++it) {
    if (it->bounds.Contains(point) && Hits(entries_[it->entry], point)) return &entries_[it->entry];
  }
  return nullptr;
}

// Same walk as HitTest without stopping at the first hit; the pointers have the same limited life.
std::vector<const UIDrawEntry*> UIDrawList::HitTestAll(Vector2 point) const {
  std::vector<const UIDrawEntry*> hits;
  for (auto it = hitBoxes_.rbegin(); it != hitBoxes_.rend(); ++it) {
    if (it->bounds.Contains(point) && Hits(entries_[it->entry], point))
      hits.push_back(&entries_[it->entry]);
  }
  return hits;
}

}  // namespace quill::engine::ui
