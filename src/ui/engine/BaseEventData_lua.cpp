// BaseEventData, the record of a UI event, as the callbacks hand it to scripts.
#include "engine/ui/PointerEventData.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  m.Class<engine::ui::BaseEventData>("BaseEventData")
      .Doc("a UI event's record")
      .Property("selectedObject",
                [](engine::ui::BaseEventData& e) { return e.selectedObject.Get(); })
      .Doc("the selected object");
}

}  // namespace quill::ui
