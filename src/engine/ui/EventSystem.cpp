#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/World.h"
#include "engine/ui/EventHandlers.h"

namespace quill::engine {

namespace {

template <class H>
bool Handles(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component* c = object.GetComponentAt(i);
    if (c && dynamic_cast<H*>(c) && c->isActiveAndEnabled() && !c->isBeingDestroyed()) return true;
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

// Gives the event to every handling component of `target`; what a handler throws is
// logged with the object and the event, and the others still run.
template <class H, class E, class F>
bool Execute(GameObject* target, E& event, std::string_view hook, F call) {
  if (!target) return false;
  std::vector<Handle<Component>> receivers;
  for (std::size_t i = 0; i < target->componentCount(); ++i) {
    Component* c = target->GetComponentAt(i);
    if (c && dynamic_cast<H*>(c) && c->isActiveAndEnabled()) receivers.emplace_back(c);
  }
  for (const Handle<Component>& receiver : receivers) {
    Component* c = receiver.Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    CallGuarded(*c, hook, [&] { call(*dynamic_cast<H*>(c), event); });
  }
  return !receivers.empty();
}

std::vector<Handle<GameObject>> ChainOf(GameObject* target) {
  std::vector<Handle<GameObject>> chain;
  for (GameObject* o = target; o; o = o->parent()) chain.emplace_back(o);
  return chain;
}

bool Contains(const std::vector<Handle<GameObject>>& chain, const Handle<GameObject>& o) {
  return std::find(chain.begin(), chain.end(), o) != chain.end();
}

}  // namespace

EventSystem::EventSystem() {
  hook_ = World::Current().loop().AddHook(FramePhase::BeforeUpdate, "EventSystem",
                                          [this] { UpdateSelectedEachFrame(); });
}

EventSystem::~EventSystem() {
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
}

UIDrawList& EventSystem::drawList() {
  drawList_.Refresh(World::Current().scene());
  return drawList_;
}

GameObject* EventSystem::Hit(Vector2 screen) {
  const UIDrawEntry* entry = drawList().HitTest(screen);
  if (!entry) return nullptr;
  Object* graphic = Object::Find(entry->graphicId);
  return graphic ? static_cast<Component*>(graphic)->gameObject() : nullptr;
}

GameObject* EventSystem::RaycastObject(Vector2 screen) {
  return Hit(screen);
}

EventSystem::Pointer& EventSystem::PointerFor(int pointerId, Vector2 screen) {
  Pointer& pointer = pointers_[pointerId];
  pointer.data.pointerId = pointerId;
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

void EventSystem::UpdateHover(Pointer& pointer, GameObject* target) {
  std::vector<Handle<GameObject>> now = ChainOf(target);
  std::vector<Handle<GameObject>> before = pointer.hovered;
  pointer.hovered = now;
  pointer.data.pointerEnter = target;
  for (const Handle<GameObject>& o : before) {
    if (!Contains(now, o))
      Execute<IPointerExitHandler>(o.Get(), pointer.data, "OnPointerExit",
                                   [](IPointerExitHandler& h, auto& e) { h.OnPointerExit(e); });
  }
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (!Contains(before, *it))
      Execute<IPointerEnterHandler>(it->Get(), pointer.data, "OnPointerEnter",
                                    [](IPointerEnterHandler& h, auto& e) { h.OnPointerEnter(e); });
  }
}

void EventSystem::PointerDown(Vector2 screen, int pointerId) {
  Notify(PointerPhase::Down, pointerId, screen);
  Pointer& pointer = PointerFor(pointerId, screen);
  PointerEventData& data = pointer.data;
  GameObject* hit = Hit(screen);
  data.pointerCurrentRaycast = hit;
  UpdateHover(pointer, hit);
  hit = data.pointerCurrentRaycast.Get();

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
    data.pointerPress = HandlerObject<IPointerClickHandler>(hit);
  }
}

void EventSystem::UpdateDrag(Pointer& pointer) {
  PointerEventData& data = pointer.data;
  GameObject* drag = data.pointerDrag.Get();
  if (!drag) return;
  if (!data.dragging) {
    if (Vector2::Distance(data.position, data.pressPosition) < dragThreshold) return;
    data.dragging = true;
    data.eligibleForClick = false;
    Execute<IBeginDragHandler>(drag, data, "OnBeginDrag",
                               [](IBeginDragHandler& h, auto& e) { h.OnBeginDrag(e); });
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
  if (pointer.pressed && data.delta.sqrMagnitude() > 0) UpdateDrag(pointer);
  pointer.pressed = false;

  GameObject* press = data.pointerPress.Get();
  Execute<IPointerUpHandler>(press, data, "OnPointerUp",
                             [](IPointerUpHandler& h, auto& e) { h.OnPointerUp(e); });
  press = data.pointerPress.Get();
  GameObject* clickHandler = HandlerObject<IPointerClickHandler>(data.pointerCurrentRaycast.Get());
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
  auto snapshot = observers_;
  for (const auto& [id, observer] : snapshot) observer(phase, pointerId, screen);
}

}  // namespace quill::engine
