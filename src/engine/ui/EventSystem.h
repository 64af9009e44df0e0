#pragma once
// Pointer input for the UI: screen points are injected (by the runner, from a window's
// mouse or touches, or by tests) and routed by hit test over the raycast-target graphics
// of the draw list, topmost first. A press goes to the first object from the hit upwards
// that handles presses (or clicks); the release goes to that same object, and a click
// follows when the release lands on the object that handles clicks and the pointer did
// not start a drag on the way. Moving beyond the drag threshold while pressed begins a
// drag of the first object upwards that handles drags. Enter and exit go to every object
// whose hover state changes, up to the common ancestor. A touch ends its hover on
// release. The selected object gets an update-selected event every frame.
//
// Positions are screen pixels with the origin at the lower left, as canvases lay out.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/frame/FrameLoop.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/UIDrawList.h"

namespace quill::engine::ui {

enum class PointerPhase { Down, Move, Up };

class EventSystem : public Singletion<EventSystem> {
 public:
  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // Pixels a pressed pointer must move before a drag begins.
  float dragThreshold = 10;

  void PointerDown(Vector2 screen, int pointerId = 0);
  void PointerMove(Vector2 screen, int pointerId = 0);
  void PointerUp(Vector2 screen, int pointerId = 0);
  // A press and a release at one point.
  void Click(Vector2 screen, int pointerId = 0);
  // A press at `from`, `steps` moves to `to`, and a release there.
  void Drag(Vector2 from, Vector2 to, int steps = 5, int pointerId = 0);

  // The object of the topmost raycast graphic at a screen point, or null.
  GameObject* RaycastObject(Vector2 screen);
  // Whether a raycast graphic lies under the pointer's last position.
  bool IsPointerOverUI(int pointerId = 0);
  bool HasPointer(int pointerId = 0) const { return pointers_.count(pointerId) != 0; }
  Vector2 pointerPosition(int pointerId = 0) const;
  bool IsPressed(int pointerId = 0) const;

  GameObject* selected() const { return selected_.Get(); }
  void SetSelected(GameObject* object);

  UIDrawList& drawList();

  // Sees every pointer event before routing (gesture recognisers).
  using Observer = std::function<void(PointerPhase, int pointerId, Vector2 screen)>;
  int AddObserver(Observer observer);
  void RemoveObserver(int id);

 private:
  struct Pointer {
    PointerEventData data;
    bool pressed = false;
    std::vector<Handle<GameObject>> hovered;  // from the hit object up to its root
    std::vector<Handle<GameObject>> spareBefore, spareNow;
  };
  struct LastHit {
    bool valid = false;
    std::uint64_t version = 0;  // of the draw list it was made on
    Vector2 point;
    ObjectId graphic = kNoObject;
  };

  void Notify(PointerPhase phase, int pointerId, Vector2 screen);
  Pointer& PointerFor(int pointerId, Vector2 screen);
  GameObject* Hit(Vector2 screen);
  void UpdateHover(Pointer& pointer, GameObject* target);
  void UpdateDrag(Pointer& pointer);
  void UpdateSelectedEachFrame();

  std::map<int, Pointer> pointers_;
  Handle<GameObject> selected_;
  UIDrawList drawList_;
  LastHit lastHit_;
  FrameLoop::HookId hook_ = 0;
  std::vector<std::pair<int, Observer>> observers_;
  int nextObserver_ = 1;
};

}  // namespace quill::engine::ui
