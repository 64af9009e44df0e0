#pragma once
// The one manager of the script-driven windows. It finds the UI root of the scene (an
// active object "Canvas" with a child "Main" holding one child per layer), makes windows
// from templates into their layer, gives each a GUID, keeps the registry of open windows
// and closes them one by one, all at once or by layer. The start-up component registers
// what happens when a window opens or closes (the game script hears of it).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/components/Camera.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIType.h"

namespace quill::ui {

class UIWindowBehaviour;

// Set by a higher layer (the start-up component), called for every registered window.
struct WindowEvents : engine::Singletion<WindowEvents> {
  std::function<void(engine::Component*)> opened;
  std::function<void(engine::Component*)> closed;
};

class WindowMgr : public engine::Singletion<WindowMgr> {
 public:
  // Throws std::runtime_error (after the log line "UIRoot not found") without a UI root.
  WindowMgr();

  // The scene's main camera when the manager was made (scripts may replace it): the camera
  // through which screen points meet UI rectangles placed in the world.
  engine::Handle<engine::Camera> UICamera;
  engine::Handle<engine::ui::RectTransform> CanvasTrans;
  engine::Handle<engine::ui::Canvas> Canvas;
  engine::Handle<engine::ui::RectTransform> UIMain;

  void SetScreenRatio(bool reset = false);
  std::int64_t GetNextGUID();
  // Throws std::runtime_error when the template cannot be loaded or names no layer.
  UIWindowBehaviour* CreateUIByName(const std::string& uiName, bool onlyOne = true);
  UIWindowBehaviour* CreateUIByPath(const std::string& uiPath, bool onlyOne = true);
  UIWindowBehaviour* GetUIByGUID(std::int64_t uiGUID) const;
  UIWindowBehaviour* GetUIByName(const std::string& uiName) const;
  UIWindowBehaviour* GetUIByPath(const std::string& uiPath) const;
  void Close(std::int64_t uiGUID);
  void CloseAll(bool includeWarning = false);
  void CloseByType(std::int32_t type);
  engine::GameObject* InstantiateUIObj(engine::GameObject* obj, engine::GameObject* parent,
                                       bool matchParent = true);
  void SetUIParent(engine::ui::RectTransform* uiRect, engine::GameObject* parent,
                   bool matchParent = true);

  engine::GameObject* LayerParent(UIType type) const;
  std::size_t openCount() const noexcept { return m_UIOpening.size(); }
  std::int64_t lastGUID() const noexcept { return m_nextGUID; }
  // For tests of the wrap rule.
  void SetLastGUID(std::int64_t value) { m_nextGUID = value; }

 private:
  void CloseWhere(const std::function<bool(const UIWindowBehaviour&)>& match);
  void Unregistered(UIWindowBehaviour& window);

  std::array<engine::Handle<engine::GameObject>, 6> m_UIParentCache;
  std::map<std::int64_t, engine::Handle<UIWindowBehaviour>> m_UIOpening;
  std::vector<std::int64_t> m_UIClosed;
  std::int64_t m_nextGUID = 0;
  bool m_setScreenRatio = false;
};

}  // namespace quill::ui
