// The window manager as scripts reach it: WindowMgr.Instance and its operations.
#include "lua/Bind.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

// The window manager is a service of the client, made before and destroyed after every
// Lua state the client builds.
QUILL_LUA_OUTLIVES_STATES(quill::ui::WindowMgr);

namespace quill::ui {

// The default arguments given to WithDefaults repeat those in the class declaration, since a
// member pointer does not carry them: false for SetScreenRatio and CloseAll, true for the rest. A
// change on one side must be made on the other, or scripts and C++ callers behave differently.
QUILL_LUA_BINDINGS(WindowMgr) {
  // The four object properties hide the handles from scripts: each read resolves the handle anew,
  // and each write replaces it. Writing CanvasTrans or UIMain redirects later SetScreenRatio
  // calls, but the layer parents were cached by the constructor and stay as they were. GetNextGUID
  // really consumes a number: if a script draws 5, the next window opened gets 6. Reading Instance
  // for the first time runs the constructor, so it fails if the scene has no active "Canvas" yet.
  m.Class<WindowMgr>("WindowMgr")
      .Doc(
          "the manager of every script-driven window: six layers under Canvas/Main, GUIDs, opening "
          "and closing")
      .StaticProperty("Instance", [] { return &WindowMgr::Instance(); })
      .Doc("the one window manager (made on first use; needs the scene's \"Canvas\")")
      .Property(
          "UICamera", [](WindowMgr& w) { return w.UICamera.Get(); },
          [](WindowMgr& w, engine::Camera* c) { w.UICamera = c; })
      .Doc("the camera through which screen points meet UI rectangles placed in the world")
      .Property(
          "CanvasTrans", [](WindowMgr& w) { return w.CanvasTrans.Get(); },
          [](WindowMgr& w, engine::ui::RectTransform* r) { w.CanvasTrans = r; })
      .Doc("the UI root's rectangle")
      .Property(
          "Canvas", [](WindowMgr& w) { return w.Canvas.Get(); },
          [](WindowMgr& w, engine::ui::Canvas* c) { w.Canvas = c; })
      .Doc("the UI root's canvas")
      .Property(
          "UIMain", [](WindowMgr& w) { return w.UIMain.Get(); },
          [](WindowMgr& w, engine::ui::RectTransform* r) { w.UIMain = r; })
      .Doc("the rectangle \"Main\" under the root, parent of the layers")
      .Method("SetScreenRatio", lua::WithDefaults(&WindowMgr::SetScreenRatio, false))
      .Doc("applies the screen-ratio adaptation once (again with reset true)")
      .Method("GetNextGUID", &WindowMgr::GetNextGUID)
      .Doc("issues the next window GUID (1 first; never 2^63 - 1)")
      .Method("CreateUIByName", lua::WithDefaults(&WindowMgr::CreateUIByName, true))
      .Doc("opens the window \"UI/\" + name (with onlyOne, the open one is shown and returned)")
      .Method("CreateUIByPath", lua::WithDefaults(&WindowMgr::CreateUIByPath, true))
      .Doc(
          "opens the window from the template at that path (with onlyOne, the open one is shown "
          "and returned)")
      .Method("GetUIByGUID", &WindowMgr::GetUIByGUID)
      .Doc("the open window with that GUID, or nil")
      .Method("GetUIByName", &WindowMgr::GetUIByName)
      .Doc("the first open window of \"UI/\" + name, or nil")
      .Method("GetUIByPath", &WindowMgr::GetUIByPath)
      .Doc("the first open window made from that path, or nil")
      .Method("Close", &WindowMgr::Close)
      .Doc("closes the window with that GUID (an unknown GUID is no error)")
      .Method("CloseAll", lua::WithDefaults(&WindowMgr::CloseAll, false))
      .Doc(
          "closes every SceneUI, WindowUI and WarningUI window, and BannerUI ones with "
          "includeWarning")
      .Method("CloseByType", &WindowMgr::CloseByType)
      .Doc("closes every window of that layer")
      .Method("InstantiateUIObj", lua::WithDefaults(&WindowMgr::InstantiateUIObj, true))
      .Doc("copies a UI object under a parent (filling it with matchParent); not a window")
      .Method("SetUIParent", lua::WithDefaults(&WindowMgr::SetUIParent, true))
      .Doc(
          "puts a rectangle under a parent with unit scale, at the anchors, filling it with "
          "matchParent");
  // The names are listed by hand, so a new layer must be added here as well as to the enum,
  // kUITypeNames and the size of m_UIParentCache. CloseAll needs a case for it too, or its default
  // branch leaves such windows open. TypeCount is no layer a window can open in.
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
