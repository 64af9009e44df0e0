#pragma once
// A component that can be switched off: while disabled it gets no OnEnable, Start,
// updates, and its tasks are stopped.

#include "engine/scene/Component.h"

namespace quill::engine {

class Behaviour : public Component {
 public:
  // Runs OnEnable/OnDisable at once when the object is active in the hierarchy.
  void SetEnabled(bool value) { SetEnabledInternal(value); }
};

}  // namespace quill::engine
