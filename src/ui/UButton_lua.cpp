// UButton as scripts reach it: a button with a click cool-down and press, release and
// long-press callbacks.
#include "lua/Bind.h"
#include "ui/UButton.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(UIWindowBehaviour) {
  m.Class<UButton, engine::ui::Button>("UButton")
      .Doc(
          "a button that drops clicks faster than ClickCD seconds and reports press, release and "
          "long press")
      .Property("ClickCD", &UButton::ClickCD)
      .Doc("the minimum real seconds between two accepted clicks (0.5)")
      .Method("SetCallback", lua::WithDefaults(&UButton::SetCallback, std::function<void()>()))
      .Doc(
          "sets the press, release and long-press callbacks (long press repeats each frame after "
          "1.5 s)")
      .Method("RemoveCallback", &UButton::RemoveCallback)
      .Doc("clears the three callbacks");
}

}  // namespace quill::ui
