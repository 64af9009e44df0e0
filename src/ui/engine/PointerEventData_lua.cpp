// PointerEventData, a copy of a pointer event's record, as the callbacks hand it to scripts.
#include "engine/math/Vector3.h"
#include "engine/ui/PointerEventData.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  using engine::ui::PointerEventData;
  m.Class<engine::ui::PointerEventData, engine::ui::BaseEventData>("PointerEventData")
      .Doc("a copy of a pointer event's record")
      .Property("position",
                [](PointerEventData& e) { return engine::Vector3(e.position.x, e.position.y, 0); })
      .Doc("the pointer's screen point (pixels from the lower left)")
      .Property("pressPosition",
                [](PointerEventData& e) {
                  return engine::Vector3(e.pressPosition.x, e.pressPosition.y, 0);
                })
      .Doc("where the pointer was pressed")
      .Property("delta",
                [](PointerEventData& e) { return engine::Vector3(e.delta.x, e.delta.y, 0); })
      .Doc("the pointer's movement since its last event")
      .Property("pointerId", [](PointerEventData& e) { return e.pointerId; })
      .Doc("which pointer (0 for the first touch or the mouse)")
      .Property("dragging", [](PointerEventData& e) { return e.dragging; })
      .Doc("whether the pointer is dragging")
      .Property("pointerPress", [](PointerEventData& e) { return e.pointerPress.Get(); })
      .Doc("the object that received the press, or nil")
      .Property("pointerEnter", [](PointerEventData& e) { return e.pointerEnter.Get(); })
      .Doc("the object under the pointer, or nil");
}

}  // namespace quill::ui
