#pragma once
// An invisible graphic: it builds an empty mesh but is still hit by the pointer over its
// rectangle, so it blocks (or receives) clicks there.

#include "engine/ui/Graphic.h"

namespace quill::ui {

class EmptyRaycast : public engine::ui::Graphic {
  QUILL_COMPONENT(EmptyRaycast)

 protected:
  void OnPopulateMesh(engine::ui::MeshBuilder& builder, const engine::Rect& rect) override {
    (void)rect;
    builder.Clear();
  }
};

}  // namespace quill::ui
