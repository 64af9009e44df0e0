/*
 * Turns injected pointer positions into handler calls on scene objects. PointerDown, PointerMove
 * and PointerUp each notify the observers, update the pointer's stored data, hit test the draw
 * list and refresh the hover chain; the press, drag and click targets chosen on the way down are
 * kept in that data until the release clears them. HandlerObject finds the receiving object by
 * walking up the parents, and Execute delivers to its components. Handlers may destroy objects, so
 * targets are held as handles and read again after calls. Selection is separate state, changed by
 * presses or SetSelected and served by a frame hook.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "engine/runtime/World.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventHandlers.h"

namespace quill::engine::ui {

namespace {

// One bit per handler interface, cached on each component (Component::classTraits).
template <class H>
constexpr std::uint32_t kHandlerBit = 0;
// An interface without a specialization keeps the primary template's 0, and IsHandler would never
// match it. A new interface needs an unused bit below 31 and its own term in HandlerBits.
template <>
constexpr std::uint32_t kHandlerBit<IPointerDownHandler> = 1u << 0;
template <>
constexpr std::uint32_t kHandlerBit<IPointerUpHandler> = 1u << 1;
template <>
constexpr std::uint32_t kHandlerBit<IPointerClickHandler> = 1u << 2;
template <>
constexpr std::uint32_t kHandlerBit<IPointerEnterHandler> = 1u << 3;
template <>
constexpr std::uint32_t kHandlerBit<IPointerExitHandler> = 1u << 4;
template <>
constexpr std::uint32_t kHandlerBit<IBeginDragHandler> = 1u << 5;
template <>
constexpr std::uint32_t kHandlerBit<IDragHandler> = 1u << 6;
template <>
constexpr std::uint32_t kHandlerBit<IEndDragHandler> = 1u << 7;
template <>
constexpr std::uint32_t kHandlerBit<ISelectHandler> = 1u << 8;
template <>
constexpr std::uint32_t kHandlerBit<IDeselectHandler> = 1u << 9;
template <>
constexpr std::uint32_t kHandlerBit<IUpdateSelectedHandler> = 1u << 10;
template <>
constexpr std::uint32_t kHandlerBit<ISubmitHandler> = 1u << 11;
// Set once the bits of a component are known (a component may handle nothing).
constexpr std::uint32_t kHandlerBitsKnown = 1u << 31;

template <class H>
std::uint32_t BitIf(Component& c) {
  return dynamic_cast<H*>(&c) ? kHandlerBit<H> : 0;
}

// The casts run only while the known bit is missing; afterwards the stored word answers. A
// component handling clicks and drags gets bits 2 and 6, which with the known bit make 0x80000044.
std::uint32_t HandlerBits(Component& c) {
  std::uint32_t bits = c.classTraits();
  if (bits & kHandlerBitsKnown) return bits;
  bits = kHandlerBitsKnown | BitIf<IPointerDownHandler>(c) | BitIf<IPointerUpHandler>(c) |
         BitIf<IPointerClickHandler>(c) | BitIf<IPointerEnterHandler>(c) |
         BitIf<IPointerExitHandler>(c) | BitIf<IBeginDragHandler>(c) | BitIf<IDragHandler>(c) |
         BitIf<IEndDragHandler>(c) | BitIf<ISelectHandler>(c) | BitIf<IDeselectHandler>(c) |
         BitIf<IUpdateSelectedHandler>(c) | BitIf<ISubmitHandler>(c);
  c.SetClassTraits(bits);
  return bits;
}

// The handler interface of a component known to implement it. A cast across the class
// hierarchy costs a walk of the type information every time; the interface lies at the
// same offset in every object of one most-derived class, so that offset is learnt once
// per class.
template <class H>
H& AsHandler(Component& c) {
  // Each H has its own list, and thread_local gives each thread its own copy, so no lock is
  // needed. The component must already have passed IsHandler: a failed cast would store a
  // meaningless offset and return a null reference.
  thread_local std::vector<std::pair<const std::type_info*, std::ptrdiff_t>> offsets;
  const std::type_info* type = &typeid(c);
  auto* base = reinterpret_cast<char*>(&c);
  for (const auto& [known, offset] : offsets) {
    if (known == type) return *reinterpret_cast<H*>(base + offset);
  }
  H* handler = dynamic_cast<H*>(&c);
  offsets.emplace_back(type, reinterpret_cast<char*>(handler) - base);
  return *handler;
}

template <class H>
bool IsHandler(Component* c) {
  return c && (HandlerBits(*c) & kHandlerBit<H>) != 0;
}

template <class H>
bool Handles(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component* c = object.GetComponentAt(i);
    if (IsHandler<H>(c) && c->isActiveAndEnabled() && !c->isBeingDestroyed()) return true;
  }
  return false;
}

// The first object from `start` upwards with a component handling H.
template <class H>
GameObject* HandlerObject(GameObject* start) {
  for (GameObject* o = start; o; o = o->parent()) {
    if (Handles<H>(*o)) return o;
  }
  return nullptr;
}

// The receivers of one event, kept by handle (a handler may destroy the next one); most
// objects have one or two, so they live on the stack.
class Receivers {
 public:
  // The inline slots fill first and the vector takes the fifth receiver onwards, so ForEach keeps
  // component order. It also means count_ alone tells whether there are none.
  void Add(Component* c) {
    if (count_ < inline_.size()) {
      inline_[count_++] = Handle<Component>(c);
    } else {
      more_.emplace_back(c);
    }
  }
  bool empty() const noexcept { return count_ == 0; }
  template <class F>
  void ForEach(F f) const {
    for (std::size_t i = 0; i < count_; ++i) f(inline_[i]);
    for (const auto& h : more_) f(h);
  }

 private:
  std::array<Handle<Component>, 4> inline_;
  std::size_t count_ = 0;
  std::vector<Handle<Component>> more_;
};

// Gives the event to every handling component of `target`; what a handler throws is
// logged with the object and the event, and the others still run.
template <class H, class E, class F>
bool Execute(GameObject* target, E& event, std::string_view hook, F call) {
  if (!target) return false;
  Receivers receivers;
  // Receivers are gathered before the first call, because a handler may add or remove components
  // and upset a loop over indices.
  for (std::size_t i = 0; i < target->componentCount(); ++i) {
    Component* c = target->GetComponentAt(i);
    if (IsHandler<H>(c) && c->isActiveAndEnabled()) receivers.Add(c);
  }
  receivers.ForEach([&](const Handle<Component>& receiver) {
    Component* c = receiver.Get();
    // An earlier receiver may have destroyed or disabled this one since the list was made.
    if (!c || !c->isActiveAndEnabled()) return;
    CallGuarded(*c, hook, [&] { call(AsHandler<H>(*c), event); });
  });
  // True means that a receiver was found, even if it was gone by its turn or its handler threw.
  return !receivers.empty();
}

bool Contains(const std::vector<Handle<GameObject>>& chain, const Handle<GameObject>& o) {
  return std::find(chain.begin(), chain.end(), o) != chain.end();
}

}  // namespace

EventSystem::EventSystem() {
  // The hook captures this, so the destructor has to remove it before the object's memory goes
  // away.
  hook_ = World::Current().loop().AddHook(FramePhase::BeforeUpdate, "EventSystem",
                                          [this] { UpdateSelectedEachFrame(); });
}

EventSystem::~EventSystem() {
  // The world may already be gone when the event system is destroyed; then there is no loop to
  // remove the hook from.
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
}

UIDrawList& EventSystem::drawList() {
  drawList_.Refresh(World::Current().scene());
  return drawList_;
}

GameObject* EventSystem::Hit(Vector2 screen) {
  UIDrawList& list = drawList();
  // A release where the press was, with nothing moved in between, hits what the press
  // hit: the answer depends only on the list and the point.
  if (!lastHit_.valid || lastHit_.version != list.builtVersion() || !(lastHit_.point == screen)) {
    // A miss is remembered too, as kNoObject, so repeated queries over empty space do not repeat
    // the hit test.
    const UIDrawEntry* entry = list.HitTest(screen);
    lastHit_ = {true, list.builtVersion(), screen, entry ? entry->graphicId : kNoObject};
  }
  if (lastHit_.graphic == kNoObject) return nullptr;
  // The cache keeps an id instead of a pointer and looks it up on every call, so a graphic that
  // can no longer be found gives null.
  Object* graphic = Object::Find(lastHit_.graphic);
  return graphic ? static_cast<Component*>(graphic)->gameObject() : nullptr;
}

GameObject* EventSystem::RaycastObject(Vector2 screen) {
  return Hit(screen);
}

EventSystem::Pointer& EventSystem::PointerFor(int pointerId, Vector2 screen) {
  // Creates the pointer on first use. Map references stay valid when other entries are inserted,
  // so a handler may introduce a second pointer while the caller still holds this one.
  Pointer& pointer = pointers_[pointerId];
  pointer.data.pointerId = pointerId;
  // Must come before the position is overwritten: going from (10, 10) to (13, 14) gives a delta of
  // (3, 4).
  pointer.data.delta = screen - pointer.data.position;
  pointer.data.position = screen;
  pointer.data.used = false;
  return pointer;
}

Vector2 EventSystem::pointerPosition(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? Vector2() : it->second.data.position;
}

bool EventSystem::IsPressed(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.pressed;
}

bool EventSystem::IsPointerOverUI(int pointerId) {
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && Hit(it->second.data.position) != nullptr;
}

// Compares the old and new chains from object to root and notifies only the differences. Moving
// from A to its sibling B under P turns [A, P] into [B, P]: A gets an exit, B an enter, and P
// nothing. Exits run from the innermost object outwards, enters from the outermost inwards. A null
// target makes the new chain empty, so everything hovered is exited.
void EventSystem::UpdateHover(Pointer& pointer, GameObject* target) {
  pointer.data.pointerEnter = target;
  // The chains are copied into buffers the pointer keeps, so hovering allocates nothing;
  // a handler that moves this pointer again meanwhile gets buffers of its own.
  std::vector<Handle<GameObject>> before;
  before.swap(pointer.spareBefore);
  before.assign(pointer.hovered.begin(), pointer.hovered.end());
  pointer.hovered.clear();
  for (GameObject* o = target; o; o = o->parent()) pointer.hovered.emplace_back(o);
  if (before != pointer.hovered) {
    std::vector<Handle<GameObject>> now;
    now.swap(pointer.spareNow);
    // The loops run over this copy because a handler that moves the same pointer rewrites
    // pointer.hovered. That nested call already compares against the new chain, as hovered was
    // replaced before any event went out.
    now.assign(pointer.hovered.begin(), pointer.hovered.end());
    for (const Handle<GameObject>& o : before) {
      if (!Contains(now, o))
        Execute<IPointerExitHandler>(o.Get(), pointer.data, "OnPointerExit",
                                     [](IPointerExitHandler& h, auto& e) { h.OnPointerExit(e); });
    }
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
      if (!Contains(before, *it))
        Execute<IPointerEnterHandler>(
            it->Get(), pointer.data, "OnPointerEnter",
            [](IPointerEnterHandler& h, auto& e) { h.OnPointerEnter(e); });
    }
    // Clearing drops the handles but keeps the capacity, which the swap hands back for the next
    // hover change.
    now.clear();
    pointer.spareNow.swap(now);
  }
  before.clear();
  pointer.spareBefore.swap(before);
}

void EventSystem::PointerDown(Vector2 screen, int pointerId) {
  Notify(PointerPhase::Down, pointerId, screen);
  Pointer& pointer = PointerFor(pointerId, screen);
  PointerEventData& data = pointer.data;
  GameObject* hit = Hit(screen);
  data.pointerCurrentRaycast = hit;
  UpdateHover(pointer, hit);
  // Read back through the handle, since an enter or exit handler may have destroyed the hit
  // object.
  hit = data.pointerCurrentRaycast.Get();

  // Null when nothing under the press handles selection, so pressing empty space or a plain
  // graphic clears the selection.
  GameObject* selectable = HandlerObject<ISelectHandler>(hit);
  if (selectable != selected_.Get()) SetSelected(selectable);

  pointer.pressed = true;
  data.pressPosition = screen;
  data.eligibleForClick = true;
  data.dragging = false;
  data.rawPointerPress = hit;
  GameObject* press = HandlerObject<IPointerDownHandler>(hit);
  data.pointerPress = press;
  data.pointerDrag = HandlerObject<IDragHandler>(hit);
  if (press) {
    Execute<IPointerDownHandler>(press, data, "OnPointerDown",
                                 [](IPointerDownHandler& h, auto& e) { h.OnPointerDown(e); });
  } else {
    // Without a press handler the click handler becomes the press target; otherwise PointerUp
    // would have nothing to match and the click would be lost.
    data.pointerPress = HandlerObject<IPointerClickHandler>(hit);
  }
}

void EventSystem::UpdateDrag(Pointer& pointer) {
  PointerEventData& data = pointer.data;
  GameObject* drag = data.pointerDrag.Get();
  if (!drag) return;
  if (!data.dragging) {
    // Measured from the press point, not from the last move, so slow movement adds up. With a
    // threshold of 10 and a press at (0, 0), (6, 0) is still no drag, while (6, 8) is exactly 10
    // away and starts one.
    if (Vector2::Distance(data.position, data.pressPosition) < dragThreshold) return;
    data.dragging = true;
    // Once a drag has begun the release no longer counts as a click, even if it ends on the
    // pressed object.
    data.eligibleForClick = false;
    Execute<IBeginDragHandler>(drag, data, "OnBeginDrag",
                               [](IBeginDragHandler& h, auto& e) { h.OnBeginDrag(e); });
    // The begin handler may destroy the dragged object or reset pointerDrag. If it is still there,
    // the same move also delivers the first OnDrag.
    if (!(drag = data.pointerDrag.Get())) return;
  }
  Execute<IDragHandler>(drag, data, "OnDrag", [](IDragHandler& h, auto& e) { h.OnDrag(e); });
}

void EventSystem::PointerMove(Vector2 screen, int pointerId) {
  Notify(PointerPhase::Move, pointerId, screen);
  Pointer& pointer = PointerFor(pointerId, screen);
  GameObject* hit = Hit(screen);
  pointer.data.pointerCurrentRaycast = hit;
  UpdateHover(pointer, hit);
  if (pointer.pressed) UpdateDrag(pointer);
}

void EventSystem::PointerUp(Vector2 screen, int pointerId) {
  Notify(PointerPhase::Up, pointerId, screen);
  Pointer& pointer = PointerFor(pointerId, screen);
  PointerEventData& data = pointer.data;
  GameObject* hit = Hit(screen);
  data.pointerCurrentRaycast = hit;
  // A release away from the last position counts as a final move and may even start the drag. A
  // release in place has no delta and does not repeat OnDrag.
  if (pointer.pressed && data.delta.sqrMagnitude() > 0) UpdateDrag(pointer);
  pointer.pressed = false;

  GameObject* press = data.pointerPress.Get();
  Execute<IPointerUpHandler>(press, data, "OnPointerUp",
                             [](IPointerUpHandler& h, auto& e) { h.OnPointerUp(e); });
  // The up handler may have destroyed the pressed object, so the handle is read again before the
  // click is decided.
  press = data.pointerPress.Get();
  GameObject* clickHandler = HandlerObject<IPointerClickHandler>(data.pointerCurrentRaycast.Get());
  // The pressed object must itself be the nearest click handler above the release point. If a
  // child took the press and only its parent handles clicks, no click is sent.
  if (press && press == clickHandler && data.eligibleForClick) {
    data.clickCount = 1;
    data.clickTime = World::Current().time().unscaledTime;
    Execute<IPointerClickHandler>(press, data, "OnPointerClick",
                                  [](IPointerClickHandler& h, auto& e) { h.OnPointerClick(e); });
  }
  if (data.dragging) {
    Execute<IEndDragHandler>(data.pointerDrag.Get(), data, "OnEndDrag",
                             [](IEndDragHandler& h, auto& e) { h.OnEndDrag(e); });
  }
  // Cleared only after the up, click and end-drag handlers, which still read these values from the
  // event.
  data.eligibleForClick = false;
  data.dragging = false;
  data.pointerPress.Reset();
  data.rawPointerPress.Reset();
  data.pointerDrag.Reset();
  UpdateHover(pointer, nullptr);
}

void EventSystem::Click(Vector2 screen, int pointerId) {
  PointerDown(screen, pointerId);
  PointerUp(screen, pointerId);
}

void EventSystem::Drag(Vector2 from, Vector2 to, int steps, int pointerId) {
  PointerDown(from, pointerId);
  // At least one step avoids dividing by zero and makes the last move end at `to`. Five steps from
  // x = 0 to 100 visit 20, 40, 60, 80 and 100.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i)
    PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)),
                pointerId);
  PointerUp(to, pointerId);
}

void EventSystem::SetSelected(GameObject* object) {
  if (object == selected_.Get()) return;
  BaseEventData event;
  if (GameObject* old = selected_.Get()) {
    // Reset before the call, so selected() is null inside OnDeselect. The new object is stored
    // before OnSelect in the same way, and a null object ends with nothing selected.
    selected_.Reset();
    Execute<IDeselectHandler>(old, event, "OnDeselect",
                              [](IDeselectHandler& h, auto& e) { h.OnDeselect(e); });
  }
  selected_ = object;
  event.selectedObject = object;
  Execute<ISelectHandler>(object, event, "OnSelect",
                          [](ISelectHandler& h, auto& e) { h.OnSelect(e); });
}

void EventSystem::UpdateSelectedEachFrame() {
  GameObject* object = selected_.Get();
  if (!object) return;
  BaseEventData event;
  event.selectedObject = object;
  Execute<IUpdateSelectedHandler>(
      object, event, "OnUpdateSelected",
      [](IUpdateSelectedHandler& h, auto& e) { h.OnUpdateSelected(e); });
}

int EventSystem::AddObserver(Observer observer) {
  observers_.emplace_back(nextObserver_, std::move(observer));
  return nextObserver_++;
}

void EventSystem::RemoveObserver(int id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void EventSystem::Notify(PointerPhase phase, int pointerId, Vector2 screen) {
  if (observers_.empty()) return;
  // Iterating over a copy lets an observer add or remove observers. One removed during the round
  // still gets this event; one added waits for the next.
  auto snapshot = observers_;
  for (const auto& [id, observer] : snapshot) observer(phase, pointerId, screen);
}

}  // namespace quill::engine::ui
