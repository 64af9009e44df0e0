#pragma once
// The component at the root of every window. It binds the window to its script table
// when created ("Awake"), tells the table about the window's life, keeps the script
// handlers of the window's buttons, offers the sprites the template cached, and closes
// the window through the window manager. The host's own windows derive from it and may
// replace any lifecycle step.
//
// Every reference into the Lua state (the table, each handler and its owner) is released
// when its registration ends and all of them when the window is destroyed; a handler
// that removes itself while it runs is released when its call has ended (the dispatch
// holds its own reference for the call).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/scene/Behaviour.h"
#include "lua/Ref.h"
#include "ui/UIType.h"

namespace quill::ui {

class UIWindowBehaviour : public engine::Behaviour {
  QUILL_COMPONENT(UIWindowBehaviour)

  std::int32_t UIType = static_cast<std::int32_t>(quill::ui::UIType::WindowUI);
  std::string LuaName;
  std::vector<std::shared_ptr<const engine::Sprite>> CacheSprites;
  lua::Table UITable;
  std::int64_t GUID = 0;
  std::string UIPath;
  lua::Function CallOnClose;  // kept for scripts; the host never calls it

  std::shared_ptr<const engine::Sprite> GetCacheSpriteByName(const std::string& name) const;
  // Null for an index at or past the end; a negative index is refused (std::out_of_range).
  std::shared_ptr<const engine::Sprite> GetCacheSpriteByIndex(std::int32_t index) const;

  void AddClickCall_L(engine::GameObject* btnGo, const lua::Function& func,
                      const lua::Table& self = {});
  void RemoveClickCall_L(engine::GameObject* btnGo, const lua::Function& func);
  void RemoveClickCallAll_L(engine::GameObject* btnGo);
  void ClearClickCall_L();
  // Every listener of the button's click event, the registry's forwarding one included.
  void RemoveAllListeners(engine::Component* btn);
  void AddUButtonClick_L(engine::GameObject* uBtnGo, std::function<void()> downFunction,
                         std::function<void()> upFunction,
                         std::function<void()> lonePressFunction = {});
  void RemoveUButtonClik_L(engine::GameObject* uBtnGo);
  void DoClose();

  // How many handlers are registered for a button (tests).
  std::size_t ClickCallCount(engine::GameObject* btnGo) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 protected:
  // Calls the table's function `name` with the table as first argument.
  void CallScript(const char* name);
  void Bind();

 private:
  struct Handler {
    lua::Function func;
    lua::Table owner;
  };
  void DispatchClick(engine::ObjectId button);
  bool IsRegistered(engine::ObjectId button, const lua::Function& func) const;

  std::map<std::string, std::shared_ptr<const engine::Sprite>> cacheSprites_;
  std::vector<std::string> spriteNames_;
  std::map<engine::ObjectId, std::vector<Handler>> btnCalls_;
};

}  // namespace quill::ui
