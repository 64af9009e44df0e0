// Button, the UI model's clickable button, as scripts reach it.
#include "engine/ui/Button.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  m.Class<engine::ui::Button, engine::Behaviour>("Button")
      .Doc("a clickable UI button")
      .Property("interactable", &engine::ui::Button::interactable,
                &engine::ui::Button::SetInteractable)
      .Doc("whether the button takes clicks");
}

}  // namespace quill::ui
