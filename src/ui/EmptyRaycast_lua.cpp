// EmptyRaycast, an invisible graphic that still catches pointer hits.
#include "lua/Bind.h"
#include "ui/EmptyRaycast.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EventTriggerListener) {
  m.Class<EmptyRaycast, engine::ui::Graphic>("EmptyRaycast")
      .Doc("an invisible graphic that still catches pointer hits");
}

}  // namespace quill::ui
