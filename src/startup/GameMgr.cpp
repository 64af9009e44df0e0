#include "startup/GameMgr.h"
#include "startup/TransportSetup.h"
#include "startup/WebHookSetup.h"

#include "base/UnpackJournal.h"
#include "engine/frame/Task.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "host/AppConst.h"
#include "host/AppPaths.h"
#include "host/LuaManager.h"
#include "platform/HostBridge.h"
#include "resources/GameTimerTask.h"
#include "sockets/TCPClientMgr.h"
#include "transport/HttpCache.h"
#include "ui/WindowMgr.h"
#include "update/UpdateHooks.h"
#include "util/LuaUtil.h"

namespace quill::startup {

namespace {
const char* kGameModule = "Global/LGameMgr";

// A script of the same name in another folder takes precedence silently otherwise (a
// "Main.lua" left in the data folder replaces the app's).
void LogScriptFolder(host::LuaManager& manager, const std::string& name) {
  if (std::optional<std::string> folder = manager.GetLoader()->FolderOf(name))
    engine::LogInfo(lua::ScriptLoader::FileName(name) + " loaded from " + *folder);
}

// The activity bridge reaches the start-up component through this, being below it.
const bool kBridgeProviderSet = [] {
  platform::HostBridge::SetGameMgrProvider(
      []() -> platform::GameMgrView* { return GameMgr::Instance(); });
  return true;
}();

// Records of unpacks whose files are durable by now go (at start those old enough for the
// kernel to have written them, at quit every one of this boot); else they waited for the
// next update to finish.
void SettleUnpackJournal(std::chrono::seconds minAge) {
  const std::string data = host::AppPaths::DataPath();
  try {
    base::UnpackJournal(data + base::UnpackJournal::kFolderName, data).Settle(minAge);
  } catch (const std::exception& e) {
    engine::LogWarning(std::string("unpack journal not settled: ") + e.what());
  }
}

engine::Task ResetLuaAndStart(std::function<void()> restart) {
  // The caller (the update screen, say) finishes its own work in this frame first.
  co_await engine::WaitForEndOfFrame();
  restart();
}
}  // namespace

void GameMgr::Awake() {
  engine::World& w = world();
  w.screen().sleepTimeout = engine::SleepTimeout::NeverSleep;
  w.application().targetFrameRate = host::AppConst::GameFrameRate;
  transport::SetResponseCacheEnabled(false);
  ApplyTransportSettings();
  SettleUnpackJournal(base::UnpackJournal::kSettleAge);
  gameObject()->AddComponent<resources::GameTimerTask>();
  // The start-up object and its services stay when scripts replace the scene.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // Zip entry names are read as GBK unless flagged UTF-8: the zip reader does so by default.
  // The script host builds its state when it is created; make sure it exists now.
  host::LuaManager::Instance();
  InstallWebHooks();
  // The window manager, below this component, tells it of every window it opens or closes.
  engine::Handle<GameMgr> self(this);
  // The update screen, below this component, starts the game scripts through this.
  update::UpdateHooks::Instance().startGame = [self](bool resetLua) {
    if (GameMgr* game = self.Get()) game->StartGame(resetLua);
  };
  ui::WindowEvents& windows = ui::WindowEvents::Instance();
  // A script's fault in hearing of a window must not undo the opening or closing itself:
  // the window manager is in the middle of its registry when it tells.
  windows.opened = [self](engine::Component* ui) {
    if (GameMgr* game = self.Get()) {
      try {
        game->OnUIOpen(ui);
      } catch (const std::exception& e) {
        engine::LogError(std::string("LGameMgr.OnUIOpen: ") + e.what());
        if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
          manager->ScriptErrorReachedHost();
      }
    }
  };
  windows.closed = [self](engine::Component* ui) {
    if (GameMgr* game = self.Get()) {
      try {
        game->OnUIClose(ui);
      } catch (const std::exception& e) {
        engine::LogError(std::string("LGameMgr.OnUIClose: ") + e.what());
        if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
          manager->ScriptErrorReachedHost();
      }
    }
  };
}

void GameMgr::Start() {
  host::LuaManager::Instance()->InitStart();
  StartLuaMain();
}

void GameMgr::Update() {
  // The game-server connections: results, losses and time-outs reach scripts from here.
  sockets::TCPClientMgr::Instance().Update();
}

void GameMgr::StartLuaMain() {
  host::LuaManager* manager = host::LuaManager::Instance();
  LogScriptFolder(*manager, "Main.lua");
  manager->DoFile("Main.lua");
  lua::Function main = manager->GetLuaState()->GetFunction("Main");
  if (!main.Valid()) {
    manager->ScriptErrorReachedHost();
    throw lua::ScriptError("Main.lua defines no global function Main");
  }
  main.Call();
}  // the reference to Main is released here

void GameMgr::StartGame(bool resetLua) {
  if (!resetLua) {
    LuaStart();
    return;
  }
  _ResetLuaAndStart();
}

void GameMgr::_ResetLuaAndStart() {
  // Further requests in the same frame join the reset already on its way.
  if (resetPending_ && world().tasks().IsRunning(resetTask_)) return;
  resetPending_ = true;
  resetTask_ = StartTask(ResetLuaAndStart([this] {
    resetPending_ = false;
    host::LuaManager* manager = host::LuaManager::Instance();
    manager->Close();
    manager->NewLuaState();
    manager->InitStart();
    LuaStart();
  }));
}

void GameMgr::LuaStart() {
  host::LuaManager* manager = host::LuaManager::Instance();
  lua::State* state = manager->GetLuaState();
  if (!state) throw lua::StateClosedError();
  // Run the module afresh, so a second start in the same state gets a new table.
  state->DoString("package.loaded['" + std::string(kGameModule) + "'] = nil", "=GameMgr");
  LogScriptFolder(*manager, kGameModule);
  lua::Value result = manager->Require(kGameModule);
  m_GameLuaMgr = result.Type() == LUA_TTABLE ? result.As<lua::Table>() : lua::Table();
  util::LuaUtil::CallLuaFunction(m_GameLuaMgr, "Start");
}

void GameMgr::OnUIOpen(engine::Component* ui) {
  if (m_GameLuaMgr.Valid()) util::LuaUtil::CallLuaFunction(m_GameLuaMgr, "OnUIOpen", ui);
}

void GameMgr::OnUIClose(engine::Component* ui) {
  if (m_GameLuaMgr.Valid()) util::LuaUtil::CallLuaFunction(m_GameLuaMgr, "OnUIClose", ui);
}

void GameMgr::OnNativeMsgGet(const std::string& msgID, const std::string& msg) {
  if (m_GameLuaMgr.Valid())
    util::LuaUtil::CallLuaFunction(m_GameLuaMgr, "OnNativeMsgGet", msgID, msg);
}

void GameMgr::OnApplicationFocus(bool hasFocus) {
  if (m_GameLuaMgr.Valid())
    util::LuaUtil::CallLuaFunction(m_GameLuaMgr, "OnApplicationFocus", hasFocus);
}

void GameMgr::OnApplicationQuit() {
  if (host::LuaManager* manager = host::LuaManager::InstanceIfExists()) manager->Close();
  // After the scripts: the socket manager drops their callbacks and closes every group.
  if (sockets::TCPClientMgr* sockets = sockets::TCPClientMgr::InstanceIfMade())
    sockets->OnDestroy();
  SettleUnpackJournal(std::chrono::seconds(0));
}

}  // namespace quill::startup
