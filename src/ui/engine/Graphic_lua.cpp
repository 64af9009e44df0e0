// Graphic, anything drawn on a canvas, as scripts reach it.
#include "engine/ui/Graphic.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  m.Class<engine::ui::Graphic, engine::Behaviour>("Graphic")
      .Doc("something drawn on a canvas")
      .Property("raycastTarget", &engine::ui::Graphic::raycastTarget,
                &engine::ui::Graphic::SetRaycastTarget)
      .Doc("whether pointer hits stop at it");
}

}  // namespace quill::ui
