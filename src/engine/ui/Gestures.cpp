/*
 * Turns the event system's presses and releases into recorded gestures: the press decides whether
 * to track, the release classifies and appends.
 */
#include "engine/ui/Gestures.h"

#include "engine/runtime/World.h"
#include "engine/ui/EventSystem.h"

namespace quill::engine::ui {

Gestures::Gestures() {
  observer_ = EventSystem::Instance().AddObserver([this](PointerPhase phase, int, Vector2 at) {
    if (phase == PointerPhase::Down) {
      tracking_ = uiCompatibility || !EventSystem::Instance().RaycastObject(at);
      start_ = at;
    } else if (phase == PointerPhase::Up && tracking_) {
      tracking_ = false;
      // Only the straight-line distance between press and release counts, so a drag that returns
      // to its start is a tap.
      bool swipe = Vector2::Distance(start_, at) >= swipeDistance;
      recognised_.push_back({swipe ? Gesture::Kind::Swipe : Gesture::Kind::Tap, start_, at});
    }
  });
}

Gestures::~Gestures() {
  if (World::CurrentOrNull())
    if (EventSystem* events = EventSystem::InstanceIfMade()) events->RemoveObserver(observer_);
}

}  // namespace quill::engine::ui
