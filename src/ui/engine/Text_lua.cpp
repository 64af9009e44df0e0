// Text, a label of the UI model, as scripts reach it.
#include "engine/ui/Text.h"
#include "lua/Bind.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EngineUI) {
  m.Class<engine::ui::Text, engine::ui::Graphic>("Text")
      .Doc("a text label")
      .Property(
          "text", [](engine::ui::Text& t) { return t.text(); },
          [](engine::ui::Text& t, std::string s) { t.SetText(std::move(s)); })
      .Doc("the label's text (rich-text tags <b>, <i>, <color=...>, <size=N> allowed)")
      .Property("preferredWidth", [](engine::ui::Text& t) { return t.preferredWidth(); })
      .Doc("the width of its longest line, measured with the font")
      .Property("fontSize", &engine::ui::Text::fontSize, &engine::ui::Text::SetFontSize)
      .Doc("the font size in pixels");
}

}  // namespace quill::ui
