#pragma once
// The first component of the client: it fixes the screen and frame behaviour, lets the
// script host start the Lua state, runs "Main.lua" and, when the hot update has finished,
// rebuilds the Lua state and starts the game scripts through "Global/LGameMgr".
// Afterwards it tells the game table about windows, activity messages and focus changes.

#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"
#include "lua/Ref.h"
#include "platform/GameMgrView.h"

namespace quill::startup {

class GameMgr : public engine::Behaviour,
                public engine::ComponentSingletion<GameMgr>,
                public platform::GameMgrView {
  QUILL_COMPONENT(GameMgr)

 public:
  std::string IntentParam;
  bool EditResource = true;

  // With resetLua the Lua state is replaced at the end of this frame before the game
  // scripts start (one reset per frame, however often it is asked for); without, they
  // start at once in the current state.
  void StartGame(bool resetLua);
  void OnUIOpen(engine::Component* ui);
  void OnUIClose(engine::Component* ui);
  void OnNativeMsgGet(const std::string& msgID, const std::string& msg) override;
  void SetIntentParam(const std::string& text) override { IntentParam = text; }
  void GetAndroidOAID(const std::string& oaid) { imei = oaid; }
  void GetIMEI(const std::string& value) { imei = value; }
  std::string OnGetImei() const override { return imei; }
  std::string GetUUID() const { return UUID; }
  void SetUUID(const std::string& _uuid) { UUID = _uuid; }

  // The game table of the current state (empty before the first StartGame).
  const lua::Table& GameLuaMgr() const { return m_GameLuaMgr; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationQuit() override;

 private:
  void StartLuaMain();
  void LuaStart();
  void _ResetLuaAndStart();

  lua::Table m_GameLuaMgr;
  bool resetPending_ = false;  // until the reset begins: a request then is for the next frame
  engine::TaskHandle resetTask_;
  std::string imei = "EEEEEEEEE";
  std::string UUID;
};

}  // namespace quill::startup
