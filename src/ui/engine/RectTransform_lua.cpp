// RectTransform, the rectangle of a UI object, as scripts reach it.
#include "engine/ui/RectTransform.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  m.Class<engine::ui::RectTransform, engine::Component>("RectTransform")
      .Doc("the rectangle of a UI object in its parent's rectangle")
      .Property("anchoredPosition", &engine::ui::RectTransform::anchoredPosition,
                &engine::ui::RectTransform::SetAnchoredPosition)
      .Doc("the pivot's offset from the anchors' reference point")
      .Property("sizeDelta", &engine::ui::RectTransform::sizeDelta,
                &engine::ui::RectTransform::SetSizeDelta)
      .Doc("the size beyond the anchors' rectangle")
      .Property("anchorMin", &engine::ui::RectTransform::anchorMin,
                &engine::ui::RectTransform::SetAnchorMin)
      .Doc("the lower-left anchor, as fractions of the parent's size")
      .Property("anchorMax", &engine::ui::RectTransform::anchorMax,
                &engine::ui::RectTransform::SetAnchorMax)
      .Doc("the upper-right anchor, as fractions of the parent's size")
      .Property("pivot", &engine::ui::RectTransform::pivot, &engine::ui::RectTransform::SetPivot)
      .Doc("the point of the rectangle its position refers to, as fractions of its size")
      .Property("offsetMin", &engine::ui::RectTransform::offsetMin,
                &engine::ui::RectTransform::SetOffsetMin)
      .Doc("the lower-left corner's offset from its anchor")
      .Property("offsetMax", &engine::ui::RectTransform::offsetMax,
                &engine::ui::RectTransform::SetOffsetMax)
      .Doc("the upper-right corner's offset from its anchor");
}

}  // namespace quill::ui
