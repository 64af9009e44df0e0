/*
 * Connects a window to a Lua table and routes button clicks to Lua functions. Awake calls Bind,
 * which loads the module named by LuaName, makes an instance and hands it the window; the later
 * lifecycle events call the functions of the same names on that table. Clicks pass from a button's
 * listener to DispatchClick, which looks up the handlers by the button object's id. Without a
 * valid table the lifecycle calls do nothing, so a window also works without a script.
 */
#include "ui/UIWindowBehaviour.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/SpriteLibrary.h"
#include "host/LuaManager.h"
#include "lua/CallGuard.h"
#include "lua/Convert.h"
#include "ui/UButton.h"
#include "ui/WindowMgr.h"

namespace quill::ui {

using engine::GameObject;

namespace {
// Anything but a table becomes an empty Table, which callers detect with Valid().
lua::Table AsTable(const lua::Value& value) {
  return value.Type() == LUA_TTABLE ? value.As<lua::Table>() : lua::Table();
}

// A module's "New" result, or the module itself (with a warning) when it has none.
lua::Table MakeInstance(const lua::Table& module, bool warnWithoutNew) {
  lua::Function make = module.GetFunction("New");
  if (!make.Valid()) {
    if (warnWithoutNew)
      engine::LogWarning("UI Lua not has new() function, will use the default table");
    return module;
  }
  // Only the first result counts; no result, or one that is not a table, gives an invalid table
  // that Bind reports.
  std::vector<lua::Value> made = make.CallMulti();
  return made.empty() ? lua::Table() : AsTable(made.front());
}
}  // namespace

std::shared_ptr<const engine::Sprite> UIWindowBehaviour::GetCacheSpriteByName(
    const std::string& name) const {
  auto it = cacheSprites_.find(name);
  return it == cacheSprites_.end() ? nullptr : it->second;
}

// An index past the end gives null, as does a slot whose sprite was not found; a negative one
// throws.
std::shared_ptr<const engine::Sprite> UIWindowBehaviour::GetCacheSpriteByIndex(
    std::int32_t index) const {
  if (index < 0)
    throw std::out_of_range("GetCacheSpriteByIndex: index " + std::to_string(index) +
                            " is negative; 0.." + std::to_string(CacheSprites.size()) +
                            " are accepted");
  return static_cast<std::size_t>(index) < CacheSprites.size() ? CacheSprites[index] : nullptr;
}

void UIWindowBehaviour::Awake() {
  try {
    Bind();
  } catch (const lua::ScriptError&) {
    // The engine logs it and the window opens without its script; no script can catch it,
    // so it counts as an error that reached the host (an outermost call counted already).
    if (lua::HostCallDepth() > 0)
      if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
        manager->ScriptErrorReachedHost();
    throw;
  }
}

void UIWindowBehaviour::Bind() {
  cacheSprites_.clear();
  // Unresolved sprites are skipped, and of two with the same name the later one wins.
  for (const auto& sprite : CacheSprites) {
    if (sprite) cacheSprites_[sprite->name] = sprite;
  }
  btnCalls_.clear();
  if (LuaName.empty()) return;
  // "Shop" becomes "UI/Shop", while "Activity/Shop" stays as it is. The result is stored, so
  // WriteFields gives the full path and a second Bind adds no further prefix.
  if (LuaName.find('/') == std::string::npos) LuaName = "UI/" + LuaName;
  lua::Table module = AsTable(host::LuaManager::Instance()->Require(LuaName));
  if (!module.Valid()) return;
  UITable = MakeInstance(module, true);
  if (!UITable.Valid()) {
    engine::LogError("UI Lua must return uiTable");
    UITable.Reset();
    return;
  }
  lua::Table views = AsTable(host::LuaManager::Instance()->Require("Utils/ViewUtils"));
  lua::Table viewUtils = views.Valid() ? MakeInstance(views, false) : lua::Table();
  // The table is passed as self, followed by the window, its object and the view helpers. UITable
  // is already set, so it stays set if this call throws, and OnDestroy can still reach the script.
  UITable.CallField("Awake", UITable, this, gameObject(), viewUtils);
}

void UIWindowBehaviour::CallScript(const char* name) {
  if (UITable.Valid()) UITable.CallField(name, UITable);
}

void UIWindowBehaviour::OnEnable() {
  CallScript("OnEnable");
}
void UIWindowBehaviour::Start() {
  CallScript("Start");
}
void UIWindowBehaviour::OnDisable() {
  CallScript("OnDisable");
}

// Click handlers go first, so no click reaches the script during teardown. The table is moved to a
// local, which keeps it alive for the call while CallScript already finds none.
void UIWindowBehaviour::OnDestroy() {
  ClearClickCall_L();
  if (UITable.Valid()) {
    lua::Table table = std::move(UITable);
    UITable.Reset();
    table.CallField("OnDestroy", table);
  }
}

void UIWindowBehaviour::AddClickCall_L(GameObject* btnGo, const lua::Function& func,
                                       const lua::Table& self) {
  if (!btnGo) return;
  auto* button = btnGo->GetComponent<engine::ui::Button>();
  if (!button) {
    engine::LogWarning("AddClick_L: \"" + btnGo->name() + "\" has no button component");
    return;
  }
  // Handlers are grouped by the id of the button's object; the listener is attached when the group
  // is created, and further functions just join the list.
  engine::ObjectId id = btnGo->Id();
  auto entry = btnCalls_.find(id);
  if (entry == btnCalls_.end()) {
    // The button may outlive the window, so the listener holds a handle and does nothing once the
    // window is gone.
    engine::Handle<UIWindowBehaviour> window(this);
    button->onClick().AddListener([window, id] {
      if (UIWindowBehaviour* w = window.Get()) w->DispatchClick(id);
    });
    entry = btnCalls_.emplace(id, std::vector<Handler>{}).first;
  }
  for (Handler& h : entry->second) {
    // Adding the same function again keeps its place and replaces its owner, so it still runs once
    // per click.
    if (h.func == func) {
      h.owner = self;
      return;
    }
  }
  entry->second.push_back({func, self});
}

// Asked before each call in DispatchClick, because an earlier handler may have removed a later
// one.
bool UIWindowBehaviour::IsRegistered(engine::ObjectId button, const lua::Function& func) const {
  auto entry = btnCalls_.find(button);
  if (entry == btnCalls_.end()) return false;
  for (const Handler& h : entry->second) {
    if (h.func == func) return true;
  }
  return false;
}

void UIWindowBehaviour::DispatchClick(engine::ObjectId button) {
  auto entry = btnCalls_.find(button);
  if (entry == btnCalls_.end()) return;
  // The snapshot holds its own references, so a handler that removes itself (or the
  // window) while it runs keeps running to its end.
  std::vector<Handler> snapshot = entry->second;
  engine::Handle<UIWindowBehaviour> self(this);
  // Held as a handle because a handler may destroy the button; those after it then receive null.
  engine::Handle<GameObject> btnGo(static_cast<GameObject*>(engine::Object::Find(button)));
  for (const Handler& h : snapshot) {
    // The window is tested first, as IsRegistered reads its members. If f and g are registered and
    // f removes g, g is skipped although the snapshot has it; a handler added by f waits for the
    // next click.
    if (!self || !IsRegistered(button, h.func)) continue;
    // With an owner the function is called like a method, owner first and button second; otherwise
    // it gets just the button.
    if (h.owner.Valid()) {
      h.func.Call(h.owner, btnGo.Get());
    } else {
      h.func.Call(btnGo.Get());
    }
  }
}

// Matches by function, whatever its owner. The entry stays even when its list becomes empty, so
// the next AddClickCall_L does not attach a second listener.
void UIWindowBehaviour::RemoveClickCall_L(GameObject* btnGo, const lua::Function& func) {
  if (!btnGo) return;
  auto entry = btnCalls_.find(btnGo->Id());
  if (entry == btnCalls_.end()) return;
  std::erase_if(entry->second, [&](const Handler& h) { return h.func == func; });
}

void UIWindowBehaviour::RemoveClickCallAll_L(GameObject* btnGo) {
  if (btnGo) btnCalls_.erase(btnGo->Id());
}

void UIWindowBehaviour::ClearClickCall_L() {
  btnCalls_.clear();
}

std::size_t UIWindowBehaviour::ClickCallCount(GameObject* btnGo) const {
  if (!btnGo) return 0;
  auto entry = btnCalls_.find(btnGo->Id());
  return entry == btnCalls_.end() ? 0 : entry->second.size();
}

void UIWindowBehaviour::RemoveAllListeners(engine::Component* btn) {
  if (auto* button = dynamic_cast<engine::ui::Button*>(btn)) button->onClick().RemoveAllListeners();
}

// Replaces the three callbacks together, so one passed empty clears its predecessor. An object
// without a UButton is ignored without a warning.
void UIWindowBehaviour::AddUButtonClick_L(GameObject* uBtnGo, std::function<void()> downFunction,
                                          std::function<void()> upFunction,
                                          std::function<void()> lonePressFunction) {
  if (!uBtnGo) return;
  if (UButton* button = uBtnGo->GetComponent<UButton>())
    button->SetCallback(std::move(downFunction), std::move(upFunction),
                        std::move(lonePressFunction));
}

void UIWindowBehaviour::RemoveUButtonClik_L(GameObject* uBtnGo) {
  if (!uBtnGo) return;
  if (UButton* button = uBtnGo->GetComponent<UButton>()) button->RemoveCallback();
}

void UIWindowBehaviour::DoClose() {
  // Uses the manager only if it exists, so closing never creates one.
  if (WindowMgr* manager = WindowMgr::InstanceIfMade()) manager->Close(GUID);
}

void UIWindowBehaviour::ReadFields(const nlohmann::json& f) {
  engine::FieldValues::Read(f, "UIType", UIType);
  engine::FieldValues::Read(f, "LuaName", LuaName);
  // A missing key keeps the current list, while a present one replaces it entirely.
  if (auto it = f.find("CacheSprites"); it != f.end()) {
    if (!it->is_array()) throw std::invalid_argument("field \"CacheSprites\" must be a list");
    CacheSprites.clear();
    spriteNames_.clear();
    for (const auto& name : *it) {
      if (!name.is_string())
        throw std::invalid_argument("field \"CacheSprites\" must list sprite names");
      spriteNames_.push_back(name.get<std::string>());
      auto sprite = engine::ui::SpriteLibrary::Instance().FindSprite(spriteNames_.back());
      if (!sprite)
        engine::LogWarning("Window \"" + this->name() + "\": no sprite named \"" +
                           spriteNames_.back() + "\" to cache");
      // A sprite that was not found is stored as null to keep the indices in step with the names:
      // in "a", "missing", "b", index 2 is still b.
      CacheSprites.push_back(std::move(sprite));
    }
  }
}

// Writes the names as they were read, so those without a sprite survive a save.
nlohmann::json UIWindowBehaviour::WriteFields() const {
  return {{"UIType", UIType}, {"LuaName", LuaName}, {"CacheSprites", spriteNames_}};
}

}  // namespace quill::ui
