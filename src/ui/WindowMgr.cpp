/*
 * Opens, finds and closes windows around one registry that maps a GUID to a weak handle. Opening
 * loads a template copy, checks its layer, parents it, and only then issues a GUID, registers the
 * window and raises the opened event. Closing runs the other way: the entry leaves the registry
 * first, then the closed event is raised, and the object is destroyed last. Handlers of either
 * event may therefore call back into the manager and find the registry up to date.
 */
#include "ui/WindowMgr.h"

#include <limits>
#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/templates/Instantiate.h"
#include "engine/ui/CanvasScaler.h"
#include "resources/ResourceMgr.h"
#include "ui/ScreenRatioInfo.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

using engine::GameObject;
using engine::ui::RectTransform;

namespace {
engine::ui::RectTransform& RectOf(GameObject& object) {
  RectTransform* rect = object.GetComponent<RectTransform>();
  return rect ? *rect : *object.AddComponent<RectTransform>();
}
std::string Describe(const UIWindowBehaviour& w) {
  return w.UIPath + " (GUID " + std::to_string(w.GUID) + ")";
}
}  // namespace

WindowMgr::WindowMgr() {
  GameObject* root = GameObject::Find("Canvas");
  if (!root) {
    engine::LogError("UIRoot not found");
    throw std::runtime_error("UIRoot not found");
  }
  // The UI root outlives scene changes, as the windows in it do.
  engine::SceneManager::DontDestroyOnLoad(root);
  CanvasTrans = &RectOf(*root);
  Canvas = root->GetComponent<engine::ui::Canvas>();
  UICamera = engine::Camera::main();
  engine::Transform* main = root->transform()->Find("Main");
  if (main && !main->gameObject()->GetComponent<engine::ui::RectTransform>())
    throw std::runtime_error("WindowMgr: \"Canvas/Main\" is not a UI rectangle");
  if (main) UIMain = main->gameObject()->GetComponent<engine::ui::RectTransform>();
  // The loop index doubles as the UIType value, so the order of kUITypeNames must match the enum.
  // "Main" and its layers are optional here: a missing one leaves a null handle, and windows of
  // that layer are then opened without a parent.
  for (std::size_t layer = 0; layer < m_UIParentCache.size(); ++layer) {
    engine::Transform* child = main ? main->Find(std::string(kUITypeNames[layer])) : nullptr;
    if (child && child->gameObject()->parent() == main->gameObject())
      m_UIParentCache[layer] = child->gameObject();
  }
}

GameObject* WindowMgr::LayerParent(UIType type) const {
  // A negative type turns into a huge unsigned index, so the one comparison below refuses both
  // ends of the range.
  auto index = static_cast<std::size_t>(type);
  return index < m_UIParentCache.size() ? m_UIParentCache[index].Get() : nullptr;
}

std::int64_t WindowMgr::GetNextGUID() {
  std::int64_t next = m_nextGUID + 1;
  // After 2^63 - 2 the counter goes to 0 and then 1, so the increment above never overflows.
  if (next == std::numeric_limits<std::int64_t>::max()) next = 0;
  m_nextGUID = next;
  return next;
}

void WindowMgr::SetScreenRatio(bool reset) {
  if (m_setScreenRatio && !reset) return;
  m_setScreenRatio = true;
  ScreenRatioInfo::Set();
  const ScreenRatioInfo& info = ScreenRatioInfo::Instance();
  if (engine::ui::RectTransform* canvas = CanvasTrans.Get()) {
    if (auto* scaler = canvas->gameObject()->GetComponent<engine::ui::CanvasScaler>())
      scaler->SetMatchWidthOrHeight(info.CanvasMatchWidth ? 0.0f : 1.0f);
  }
  // Only a canvas matched by height gets its "Main" rectangle inset; one matched by width leaves
  // here with the offsets untouched.
  if (info.CanvasMatchWidth) return;
  engine::Vector2 offsetMin, offsetMax;
  ScreenRatioInfo::GetRectOffset(info.ScreenPxOffset, offsetMin, offsetMax);
  if (engine::ui::RectTransform* main = UIMain.Get()) {
    main->SetOffsetMin(offsetMin);
    main->SetOffsetMax(offsetMax);
  }
}

UIWindowBehaviour* WindowMgr::CreateUIByName(const std::string& uiName, bool onlyOne) {
  return CreateUIByPath("UI/" + uiName, onlyOne);
}

UIWindowBehaviour* WindowMgr::CreateUIByPath(const std::string& uiPath, bool onlyOne) {
  if (onlyOne) {
    // Reuse keeps the window's GUID and raises no opened event; a hidden window is just made
    // active again.
    if (UIWindowBehaviour* open = GetUIByPath(uiPath)) {
      if (!open->gameObject()->activeSelf()) open->gameObject()->SetActive(true);
      return open;
    }
  }
  std::size_t slash = uiPath.rfind('/');
  // "UI/Shop/Main" gives the asset name "Main"; a path without a slash is used whole.
  std::string assetName = slash == std::string::npos ? uiPath : uiPath.substr(slash + 1);
  GameObject* copy = resources::ResourceMgr::Instance().LoadSceneObject(uiPath, assetName);
  if (!copy) throw std::runtime_error("window template \"" + uiPath + "\" could not be loaded");
  engine::Handle<GameObject> alive(copy);
  UIWindowBehaviour* window = copy->GetComponent<UIWindowBehaviour>();
  // A template without the component gets the base one, whose UIType defaults to WindowUI, so it
  // lands in layer 1.
  if (!window) window = copy->AddComponent<UIWindowBehaviour>();
  if (!IsLayer(window->UIType)) {
    // Left in the scene, an unregistered copy would sit outside every layer and no close
    // would ever reach it.
    std::string message = "window \"" + uiPath + "\" names layer " +
                          std::to_string(window->UIType) +
                          ", which is none of the six layers 0 (SceneUI) to 5 (LoadingUI)";
    engine::LogError(message);
    engine::DestroyImmediate(copy);
    throw std::runtime_error(message);
  }
  SetUIParent(&RectOf(*copy), LayerParent(static_cast<quill::ui::UIType>(window->UIType)), true);
  // The copy can be destroyed while it is being parented, so the handle is asked before window is
  // touched again. A failed opening uses up no GUID, as none has been issued yet.
  if (!alive) throw std::runtime_error("window \"" + uiPath + "\" destroyed itself while opening");
  std::int64_t guid = GetNextGUID();
  window->UIPath = uiPath;
  window->GUID = guid;
  m_UIOpening[guid] = window;
  engine::LogInfo("Window opened: " + Describe(*window));
  if (WindowEvents::Instance().opened) WindowEvents::Instance().opened(window);
  return window;
}

UIWindowBehaviour* WindowMgr::GetUIByGUID(std::int64_t uiGUID) const {
  auto it = m_UIOpening.find(uiGUID);
  return it == m_UIOpening.end() ? nullptr : it->second.Get();
}

UIWindowBehaviour* WindowMgr::GetUIByName(const std::string& uiName) const {
  return GetUIByPath("UI/" + uiName);
}

UIWindowBehaviour* WindowMgr::GetUIByPath(const std::string& uiPath) const {
  // The map is ordered by GUID, so of several windows with one path the lowest GUID wins. Windows
  // already being destroyed are passed over, which lets onlyOne open a fresh one.
  for (const auto& [guid, window] : m_UIOpening) {
    UIWindowBehaviour* w = window.Get();
    if (w && !w->isBeingDestroyed() && w->UIPath == uiPath) return w;
  }
  return nullptr;
}

void WindowMgr::Unregistered(UIWindowBehaviour& window) {
  engine::LogInfo("Window closed: " + Describe(window));
  // The event comes before the destruction, so the handler still receives a usable component.
  if (WindowEvents::Instance().closed) WindowEvents::Instance().closed(&window);
  if (window.gameObject()) engine::Destroy(window.gameObject());
}

void WindowMgr::Close(std::int64_t uiGUID) {
  auto it = m_UIOpening.find(uiGUID);
  if (it == m_UIOpening.end()) return;
  // Erasing the entry invalidates the iterator, so the handle is copied out first. Since the entry
  // is gone before the event, a handler that closes the same GUID again finds nothing.
  engine::Handle<UIWindowBehaviour> window = it->second;
  m_UIOpening.erase(it);
  if (UIWindowBehaviour* w = window.Get(); w && !w->isBeingDestroyed()) Unregistered(*w);
}

void WindowMgr::CloseWhere(const std::function<bool(const UIWindowBehaviour&)>& match) {
  m_UIClosed.clear();
  std::vector<engine::Handle<UIWindowBehaviour>> closing;
  for (const auto& [guid, window] : m_UIOpening) {
    UIWindowBehaviour* w = window.Get();
    if (!w || w->isBeingDestroyed() || !match(*w)) continue;
    // GUIDs are only collected here, because erasing inside this loop would invalidate its
    // iterator. The handles go to a local list, so a nested close that clears m_UIClosed does not
    // disturb this one.
    m_UIClosed.push_back(guid);
    closing.push_back(window);
  }
  for (std::int64_t guid : m_UIClosed) m_UIOpening.erase(guid);
  m_UIClosed.clear();
  // The script hears of each close after the registry is settled, so a handler that
  // opens or closes windows sees a consistent registry.
  for (const auto& window : closing) {
    if (UIWindowBehaviour* w = window.Get()) Unregistered(*w);
  }
}

void WindowMgr::CloseAll(bool includeWarning) {
  // Despite its name, the flag decides about BannerUI; WarningUI windows close either way.
  // NewPlayerTipUI and LoadingUI windows stay open in both cases.
  CloseWhere([includeWarning](const UIWindowBehaviour& w) {
    switch (static_cast<UIType>(w.UIType)) {
      case UIType::SceneUI:
      case UIType::WindowUI:
      case UIType::WarningUI:
        return true;
      case UIType::BannerUI:
        return includeWarning;
      default:
        return false;
    }
  });
}

void WindowMgr::CloseByType(std::int32_t type) {
  CloseWhere([type](const UIWindowBehaviour& w) { return w.UIType == type; });
}

GameObject* WindowMgr::InstantiateUIObj(GameObject* obj, GameObject* parent, bool matchParent) {
  if (!obj) throw std::invalid_argument("InstantiateUIObj: no object to copy");
  GameObject* copy = engine::Instantiate(*obj, nullptr);
  if (!copy) return nullptr;
  // The copy gets no GUID and no registry entry, so Close and CloseAll do not reach it.
  SetUIParent(&RectOf(*copy), parent, matchParent);
  return copy;
}

void WindowMgr::SetUIParent(engine::ui::RectTransform* uiRect, GameObject* parent,
                            bool matchParent) {
  if (!uiRect) throw std::invalid_argument("SetUIParent: no UI rectangle");
  uiRect->transform()->SetParent(parent ? parent->transform() : nullptr, false);
  uiRect->transform()->SetAsLastSibling();
  uiRect->transform()->SetLocalScale({1, 1, 1});
  // Zero offsets make the rectangle coincide with its anchors' rectangle; the anchors themselves
  // are not changed, so it fills the parent only if they span it.
  if (matchParent) {
    uiRect->SetOffsetMax({0, 0});
    uiRect->SetOffsetMin({0, 0});
  }
  uiRect->SetAnchoredPosition3D({0, 0, 0});
}

}  // namespace quill::ui
