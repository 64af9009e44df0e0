// The window manager as scripts reach it: WindowMgr.Instance and its operations.
#include "lua/Bind.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill {

QUILL_LUA_BINDINGS(WindowMgr) {
  m.Class<WindowMgr>("WindowMgr")
      .StaticProperty("Instance", [] { return &WindowMgr::Instance(); })
      .Property(
          "CanvasTrans", [](WindowMgr& w) { return w.CanvasTrans.Get(); },
          [](WindowMgr& w, engine::RectTransform* r) { w.CanvasTrans = r; })
      .Property(
          "Canvas", [](WindowMgr& w) { return w.Canvas.Get(); },
          [](WindowMgr& w, engine::Canvas* c) { w.Canvas = c; })
      .Property(
          "UIMain", [](WindowMgr& w) { return w.UIMain.Get(); },
          [](WindowMgr& w, engine::RectTransform* r) { w.UIMain = r; })
      .Method("SetScreenRatio", lua::WithDefaults(&WindowMgr::SetScreenRatio, false))
      .Method("GetNextGUID", &WindowMgr::GetNextGUID)
      .Method("CreateUIByName", lua::WithDefaults(&WindowMgr::CreateUIByName, true))
      .Method("CreateUIByPath", lua::WithDefaults(&WindowMgr::CreateUIByPath, true))
      .Method("GetUIByGUID", &WindowMgr::GetUIByGUID)
      .Method("GetUIByName", &WindowMgr::GetUIByName)
      .Method("GetUIByPath", &WindowMgr::GetUIByPath)
      .Method("Close", &WindowMgr::Close)
      .Method("CloseAll", lua::WithDefaults(&WindowMgr::CloseAll, false))
      .Method("CloseByType", &WindowMgr::CloseByType)
      .Method("InstantiateUIObj", lua::WithDefaults(&WindowMgr::InstantiateUIObj, true))
      .Method("SetUIParent", lua::WithDefaults(&WindowMgr::SetUIParent, true));
  m.Enum<UIType>("UIType", {{"SceneUI", UIType::SceneUI},
                            {"WindowUI", UIType::WindowUI},
                            {"WarningUI", UIType::WarningUI},
                            {"BannerUI", UIType::BannerUI},
                            {"NewPlayerTipUI", UIType::NewPlayerTipUI},
                            {"LoadingUI", UIType::LoadingUI},
                            {"TypeCount", UIType::TypeCount}});
}

}  // namespace quill
