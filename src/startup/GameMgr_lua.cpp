// GameMgr as scripts reach it: GameMgr.Instance, StartGame, the notifications, the device
// ids, IntentParam and EditResource.
#include "lua/Bind.h"
#include "startup/GameMgr.h"

namespace quill {

QUILL_LUA_BINDINGS(GameMgr) {
  m.Class<GameMgr, engine::Behaviour>("GameMgr")
      .StaticProperty("Instance", [] { return GameMgr::Instance(); })
      .Method("StartGame", &GameMgr::StartGame)
      .Method("OnUIOpen", &GameMgr::OnUIOpen)
      .Method("OnUIClose", &GameMgr::OnUIClose)
      .Method("OnNativeMsgGet", &GameMgr::OnNativeMsgGet)
      .Method("GetAndroidOAID", &GameMgr::GetAndroidOAID)
      .Method("GetIMEI", &GameMgr::GetIMEI)
      .Method("OnGetImei", &GameMgr::OnGetImei)
      .Method("GetUUID", &GameMgr::GetUUID)
      .Method("SetUUID", &GameMgr::SetUUID)
      .Property("IntentParam", &GameMgr::IntentParam)
      .Property("EditResource", &GameMgr::EditResource);
}

}  // namespace quill
