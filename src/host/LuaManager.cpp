#include "host/LuaManager.h"

#include <filesystem>

#include "engine/runtime/ContentErrors.h"
#include "engine/runtime/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"
#include "host/Settings.h"
#include "lua/CallGuard.h"
#include "lua/Convert.h"
#include "lua/NativeModules.h"
#include "lua/Sandbox.h"
#include "lua/pb/StackGuard.h"

namespace quill::host {

void LuaManager::Awake() {
  // The state outlives scene changes: scripts open scenes, and run on after them.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // A template or window module the engine could not use is a fault of the game's scripts
  // and content, as a script error is.
  engine::Handle<LuaManager> self(this);
  engine::ContentErrors::Instance().SetListener([self](const std::string&) {
    if (LuaManager* manager = self.Get()) manager->ScriptErrorReachedHost();
  });
  NewLuaState();
}

void LuaManager::OnDestroy() {
  Close();
}

void LuaManager::NewLuaState() {
  Close();
  loader = std::make_shared<LuaLoader>();
  lua = std::make_unique<lua::State>(loader);
  OpenLibs();
  Guard();
  lua->BindAll();
  // Delegate converters need no registration: a Lua function becomes a callback wherever
  // a bound function takes a std::function.
  waits_ = std::make_unique<lua::ScriptWaits>(*lua, *this);
}

void LuaManager::OpenLibs() {
  OpenNative("pb", lua::NativeModules::OpenPb);
  OpenNative("lpeg", lua::NativeModules::OpenLpeg);
  OpenNative("bit", lua::NativeModules::OpenBit);
  OpenNative("socket.core", lua::NativeModules::OpenSocketCore);
  if (LuaConst::openLuaSocket) OpenLuaSocket();
  OpenCJson();
}

// socket.core is open already (above): opening it again would make a second table.
void LuaManager::OpenLuaSocket() {
  OpenNative("mime.core", lua::NativeModules::OpenMimeCore);
}

void LuaManager::OpenCJson() {
  OpenNative("cjson", lua::NativeModules::OpenCJson);
  OpenNative("cjson.safe", lua::NativeModules::OpenCJsonSafe);
}

// Opened now, so that require(name) answers with this table; preloaded too, so that it is
// found again after a script clears package.loaded[name].
void LuaManager::OpenNative(const char* name, lua_CFunction open) {
  lua_State* L = lua->L();
  lua::pb::StackGuard guard(L);
  lua->OpenModule(open, name);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_insert(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
  lua->Preload(name, open);
}

namespace {
const char* kUnsafeSetting = "lua.unsafeLibraries";
const char* kWatchdogSetting = "lua.watchdogSeconds";

// os.exit([status]): the usual quit order instead of ending the process on the spot.
int ExitThroughQuit(lua_State* L) {
  auto* manager = static_cast<LuaManager*>(lua_touserdata(L, lua_upvalueindex(1)));
  int status = 0;
  if (lua_isboolean(L, 1))
    status = lua_toboolean(L, 1) ? 0 : 1;
  else if (!lua_isnoneornil(L, 1))
    status = static_cast<int>(luaL_checkinteger(L, 1));
  manager->RequestExit(status);
  return 0;
}
}  // namespace

void LuaManager::Guard() {
  lua_State* L = lua->L();
  lua::pb::StackGuard guard(L);
  const Settings& settings = Settings::Instance();
  if (!settings.GetBool(kUnsafeSetting, false)) lua::TurnOffUnsafeLibraries(L, kUnsafeSetting);
  lua_getglobal(L, "os");
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, ExitThroughQuit, 1);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
  lua::SetWatchdog(L, settings.GetDouble(kWatchdogSetting, 0));
  lua->Core()->onUncaughtError = [this](const std::string&) { ScriptErrorReachedHost(); };
  lua::SetInterruptTarget(L);
  if (trackEntries_) lua::TrackScriptEntries(L);
}

void LuaManager::SetTrackScriptEntries(bool on) {
  trackEntries_ = on;
  if (on && lua && lua->IsOpen() && !lua->Started()) lua::TrackScriptEntries(lua->L());
}

void LuaManager::ScriptErrorReachedHost() {
  // The line saying so is the runner's, written once the frame is over: the caller logs
  // the error itself after this.
  if (++scriptErrors_ == 1 && stopOnScriptError_) world().RequestQuit();
}

void LuaManager::RequestExit(int status) {
  exitStatus_ = status;
  world().RequestQuit();
}

void LuaManager::InitStart() {
  if (!lua) throw lua::StateClosedError();
  InitLuaPath();
  lua->Start();
  StartLooper();
  for (StateObserver* observer : std::vector<StateObserver*>(observers_))
    observer->StateStarted(*lua);
}

void LuaManager::AddStateObserver(StateObserver* observer) {
  observers_.push_back(observer);
  if (lua && lua->IsOpen() && lua->Started()) observer->StateStarted(*lua);
}

void LuaManager::RemoveStateObserver(StateObserver* observer) {
  std::erase(observers_, observer);
}

namespace {
// A script folder that is there but cannot be listed is skipped by the loader: say so, since
// its scripts would otherwise be replaced silently by the app's own.
void WarnIfUnreadable(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) return;
  fs::directory_iterator listing(dir, ec);
  if (ec)
    engine::LogWarning("the script folder " + fs::path(dir).lexically_normal().string() +
                       " cannot be read (" + ec.message() + "): its scripts are not used");
}
}  // namespace

void LuaManager::InitLuaPath() {
  lua->AddSearchPath(AppPaths::DataPath() + "lua");
  WarnIfUnreadable(LuaConst::luaResDir());
  WarnIfUnreadable(AppPaths::DataPath() + "lua");
}

void LuaManager::StartLooper() {
  if (lua::LuaLooper* old = loop.Get()) engine::DestroyImmediate(old);
  lua::LuaLooper* looper = gameObject()->AddComponent<lua::LuaLooper>();
  looper->SetState(*lua);
  loop = looper;
}

void LuaManager::DoFile(const std::string& filename) {
  if (!lua) throw lua::StateClosedError();
  lua->DoFile(filename);
}

lua::Value LuaManager::Require(const std::string& filename) {
  if (!lua) throw lua::StateClosedError();
  return lua->Require(filename);
}

std::optional<std::vector<lua::Value>> LuaManager::CallFunction(
    const std::string& funcName, const std::vector<lua::Value>& args) {
  if (!lua) throw lua::StateClosedError();
  lua::Function fn = lua->GetFunction(funcName);
  if (!fn.Valid()) {
    engine::LogWarning("Lua function " + funcName + " not exists");
    return std::nullopt;
  }
  return fn.CallWith(args);
}

void LuaManager::LuaGC() {
  if (lua) lua->Collect();
}

void LuaManager::Close() {
  if (lua::LuaLooper* looper = loop.Get()) {
    looper->Unbind();
    engine::DestroyImmediate(looper);
  }
  loop.Reset();
  waits_.reset();
  if (lua && lua->IsOpen() && lua->Started())
    for (StateObserver* observer : std::vector<StateObserver*>(observers_))
      observer->StateClosing(*lua);
  if (lua) {
    if (lua->IsOpen()) lua::ReleaseInterruptTarget(lua->L());
    lua->Close();
  }
  lua.reset();
  loader.reset();
}

}  // namespace quill::host
