#pragma once
// Clips the graphics below its object (not its own) to its rectangle, for drawing and
// for pointer hits alike. Nested masks clip to the intersection.

#include "engine/scene/Behaviour.h"

namespace quill::engine::ui {

class Mask : public Behaviour {
  QUILL_COMPONENT(Mask)
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace quill::engine::ui
