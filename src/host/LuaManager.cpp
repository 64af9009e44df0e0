#include "host/LuaManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"
#include "lua/Convert.h"
#include "lua/NativeModules.h"

namespace quill {

void LuaManager::Awake() {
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
  lua_settop(lua->L(), 0);  // also drops the "_LOADED" tables the steps above left
  lua->BindAll();
  // Delegate converters need no registration: a Lua function becomes a callback wherever
  // a bound function takes a std::function.
  waits = std::make_unique<lua::ScriptWaits>(*lua, *this);
}

namespace {
// The module table on top of the stack becomes require(name)'s answer; it stays on the stack.
void KeepLoaded(lua_State* L, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}
}  // namespace

void LuaManager::OpenLibs() {
  lua_State* L = lua->L();
  const std::pair<lua_CFunction, const char*> modules[] = {
      {lua::native::OpenPb, "pb"},
      {lua::native::OpenLpeg, "lpeg"},
      {lua::native::OpenBit, "bit"},
      {lua::native::OpenSocketCore, "socket.core"}};
  for (const auto& [open, name] : modules) {
    lua->OpenModule(open, name);
    KeepLoaded(L, name);
    // Found again by require after a script clears package.loaded[name].
    lua->Preload(name, open);
  }
  if (LuaConst::openLuaSocket) OpenLuaSocket();
  OpenCJson();
}

void LuaManager::OpenLuaSocket() {
  lua_State* L = lua->L();
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua->OpenModule(lua::native::OpenSocketCore, "socket.core");
  lua_setfield(L, -2, "socket.core");
  lua->OpenModule(lua::native::OpenMimeCore, "mime.core");
  lua_setfield(L, -2, "mime.core");
  lua->Preload("socket.core", lua::native::OpenSocketCore);
  lua->Preload("mime.core", lua::native::OpenMimeCore);
}

void LuaManager::OpenCJson() {
  lua_State* L = lua->L();
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua->OpenModule(lua::native::OpenCJson, "cjson");
  lua_setfield(L, -2, "cjson");
  lua->OpenModule(lua::native::OpenCJsonSafe, "cjson.safe");
  lua_setfield(L, -2, "cjson.safe");
  lua->Preload("cjson", lua::native::OpenCJson);
  lua->Preload("cjson.safe", lua::native::OpenCJsonSafe);
}

void LuaManager::InitStart() {
  if (!lua) throw lua::StateClosedError();
  InitLuaPath();
  lua->Start();
  StartLooper();
}

void LuaManager::InitLuaPath() {
  lua->AddSearchPath(AppPaths::DataPath() + "lua");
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
  waits.reset();
  if (lua) lua->Close();
  lua.reset();
  loader.reset();
}

void LuaManager::StartMain() {
  DoFile("Main.lua");
  lua::Function main = lua->GetFunction("Main");
  if (!main.Valid()) throw lua::ScriptError("the global function Main is missing from Main.lua");
  main.Call();
}

}  // namespace quill
