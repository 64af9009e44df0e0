#pragma once
// Switches whether touch gestures that start over UI are recognised (templates bind
// SetCompatibility; its value arrives as "true" or "false").

#include "engine/scene/Behaviour.h"

namespace quill::ui {

class UICompatibility : public engine::Behaviour {
  QUILL_COMPONENT(UICompatibility)
  UICompatibility();
  void SetCompatibility(bool value);
};

// Keeps its own rectangle for a later safe-area fitting; adapts nothing.
class SivSafeAreaView : public engine::Behaviour {
  QUILL_COMPONENT(SivSafeAreaView)
  engine::Component* target = nullptr;
  void Awake() override;
};

}  // namespace quill::ui
