// GameMgr as scripts reach it: GameMgr.Instance, StartGame, the notifications, the device
// ids, IntentParam and EditResource.
#include "lua/Bind.h"
#include "startup/GameMgr.h"

namespace quill::startup {

// StartGame(true) returns before the state is replaced, so the calling script runs on in the old
// state until the end of the frame. The window and message notifications do nothing until a start
// has produced a valid game table.
QUILL_LUA_BINDINGS(GameMgr) {
  // GetAndroidOAID and GetIMEI are setters despite their names, and both write the one field that
  // OnGetImei returns, so the later call wins. Instance is looked up on each read through its
  // lambda, so scripts must allow for nil.
  m.Class<GameMgr, engine::Behaviour>("GameMgr")
      .Doc("the start-up component: starts the scripts and tells the game table about the app")
      .StaticProperty("Instance", [] { return GameMgr::Instance(); })
      .Doc("the one GameMgr of the scene, or nil")
      .Method("StartGame", &GameMgr::StartGame)
      .Doc(
          "starts the game scripts; with true the Lua state is rebuilt at the end of this frame "
          "first")
      .Method("OnUIOpen", &GameMgr::OnUIOpen)
      .Doc("tells the game table that a window opened")
      .Method("OnUIClose", &GameMgr::OnUIClose)
      .Doc("tells the game table that a window closed")
      .Method("OnNativeMsgGet", &GameMgr::OnNativeMsgGet)
      .Doc("hands an activity message (id, text) to the game table")
      .Method("GetAndroidOAID", &GameMgr::GetAndroidOAID)
      .Doc("stores the advertising id that the activity reports")
      .Method("GetIMEI", &GameMgr::GetIMEI)
      .Doc("stores the device id that the activity reports")
      .Method("OnGetImei", &GameMgr::OnGetImei)
      .Doc("the stored device id")
      .Method("GetUUID", &GameMgr::GetUUID)
      .Doc("the stored UUID")
      .Method("SetUUID", &GameMgr::SetUUID)
      .Doc("stores a UUID")
      .Property("IntentParam", &GameMgr::IntentParam)
      .Doc("the launch parameter the activity passed")
      .Property("EditResource", &GameMgr::EditResource)
      .Doc("whether resources are read from the editable folders");
}

}  // namespace quill::startup
