// The message box as scripts reach it: Show in its eight forms and the instance steps.
#include "lua/Bind.h"
#include "ui/UIMessageBox.h"

namespace quill::ui {

// The Show overloads fill in what the script leaves out and end in the same B::Show. They split on
// whether the second argument is a string or a callback: Show("Quit?", f, g) uses the default
// title with f as confirm and g as cancel, while Show("Quit?", "Exit", f) sets the title and has
// no cancel button.
QUILL_LUA_BINDINGS(UIMessageBox) {
  using B = UIMessageBox;
  using Call = B::OnBtnClick;
  using Toggle = B::OnToggleSet;
  // Captured by value in the lambdas below, since they run long after this block has returned.
  const std::string title = B::kDefaultTitle;
  // The default title applies to Show alone; an empty title passed explicitly, or left out of
  // Init, keeps the label's present text. Callbacks left out of Init are empty, so that call also
  // hides the cancel button and the toggle. The part properties read the handle at each access,
  // and give null when the template has no such part or it has been destroyed.
  m.Class<B, UIWindowBehaviour>("UIMessageBox")
      .Doc("the modal message box with confirm, optional cancel and optional do-not-show toggle")
      .Static(
          "Show", [title](const std::string& msg) { return B::Show(msg, title, {}, {}, {}); },
          [](const std::string& msg, const std::string& t) { return B::Show(msg, t, {}, {}, {}); },
          [title](const std::string& msg, Call sure) { return B::Show(msg, title, sure, {}, {}); },
          [title](const std::string& msg, Call sure, Call cancel) {
            return B::Show(msg, title, sure, cancel, {});
          },
          [title](const std::string& msg, Call sure, Call cancel, Toggle toggle) {
            return B::Show(msg, title, sure, cancel, toggle);
          },
          [](const std::string& msg, const std::string& t, Call sure) {
            return B::Show(msg, t, sure, {}, {});
          },
          [](const std::string& msg, const std::string& t, Call sure, Call cancel) {
            return B::Show(msg, t, sure, cancel, {});
          },
          [](const std::string& msg, const std::string& t, Call sure, Call cancel, Toggle toggle) {
            return B::Show(msg, t, sure, cancel, toggle);
          })
      .Doc(
          "opens a new box: Show(msg[, title][, sure[, cancel[, toggle]]]); the title defaults to "
          "提示")
      .Property("SureButton", [](B& b) { return b.SureButton.Get(); })
      .Doc("the confirm button")
      .Property("CancelButton", [](B& b) { return b.CancelButton.Get(); })
      .Doc("the cancel button")
      .Property("Context", [](B& b) { return b.Context.Get(); })
      .Doc("the message label")
      .Property("Title", [](B& b) { return b.Title.Get(); })
      .Doc("the title label")
      .Method("Init",
              lua::WithDefaults(&B::Init, std::string(), std::string(), Call(), Call(), Toggle()))
      .Doc("sets the texts (empty ones keep the template's) and the callbacks")
      .Method("OnClickSureBtn", &B::OnClickSureBtn)
      .Doc("confirms: calls the sure callback once and closes the box")
      .Method("OnClickCancelBtn", &B::OnClickCancelBtn)
      .Doc("cancels: calls the cancel callback once and closes the box")
      .Method("OnToggleValueChange", &B::OnToggleValueChange)
      .Doc("reports the toggle's state to the toggle callback")
      .Method("DestroySelf", &B::DestroySelf)
      .Doc("scales the box out and closes it");
}

}  // namespace quill::ui
