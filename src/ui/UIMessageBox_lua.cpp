// The message box as scripts reach it: Show in its eight forms and the instance steps.
#include "lua/Bind.h"
#include "ui/UIMessageBox.h"

namespace quill {

QUILL_LUA_BINDINGS(UIMessageBox) {
  using B = UIMessageBox;
  using Call = B::OnBtnClick;
  using Toggle = B::OnToggleSet;
  const std::string title = B::kDefaultTitle;
  m.Class<B, UIWindowBehaviour>("UIMessageBox")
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
      .Property("SureButton", [](B& b) { return b.SureButton.Get(); })
      .Property("CancelButton", [](B& b) { return b.CancelButton.Get(); })
      .Property("Context", [](B& b) { return b.Context.Get(); })
      .Property("Title", [](B& b) { return b.Title.Get(); })
      .Method("Init",
              lua::WithDefaults(&B::Init, std::string(), std::string(), Call(), Call(), Toggle()))
      .Method("OnClickSureBtn", &B::OnClickSureBtn)
      .Method("OnClickCancelBtn", &B::OnClickCancelBtn)
      .Method("OnToggleValueChange", &B::OnToggleValueChange)
      .Method("DestroySelf", &B::DestroySelf);
}

}  // namespace quill
