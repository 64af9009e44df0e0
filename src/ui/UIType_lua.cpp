// UIType, the six window layers, as scripts name them.
#include "lua/Bind.h"
#include "ui/UIType.h"

namespace quill::ui {

// TypeCount is the number of layers, 6, and not a layer itself: IsLayer accepts 0 to 5. A layer
// added to the enum needs its own entry here, and one in kUITypeNames.
QUILL_LUA_BINDINGS(WindowMgr) {
  m.Enum<UIType>("UIType", {{"SceneUI", UIType::SceneUI},
                            {"WindowUI", UIType::WindowUI},
                            {"WarningUI", UIType::WarningUI},
                            {"BannerUI", UIType::BannerUI},
                            {"NewPlayerTipUI", UIType::NewPlayerTipUI},
                            {"LoadingUI", UIType::LoadingUI},
                            {"TypeCount", UIType::TypeCount}})
      .Doc(
          "the six window layers: SceneUI 0, WindowUI 1, WarningUI 2, BannerUI 3, NewPlayerTipUI "
          "4, LoadingUI 5");
}

}  // namespace quill::ui
