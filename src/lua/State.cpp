/*
 * Creates, fills, runs and closes one Lua state. The constructor opens the libraries, puts the
 * shared core in the registry and points require at the script loader; BindAll then exposes the
 * host classes, and Start runs the base scripts once. Host code enters scripts through DoFile,
 * DoString, Require or GetFunction, which wrap what Lua leaves on the stack in Value or Function
 * objects and then put the stack top back. The core's L pointer says whether the state is alive:
 * Close clears it before lua_close runs, and L() throws from then on.
 */
#include "lua/State.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "lua/BaseScripts.h"
#include "lua/CStackLimit.h"
#include "lua/CallGuard.h"
#include "lua/ClassRegistry.h"
#include "lua/FastPath.h"
#include "lua/Module.h"
#include "lua/ScriptError.h"

namespace quill::lua {

namespace {
// The address of this byte is the registry key; its value is never read. A light userdata key
// cannot collide with string keys that libraries put in the registry.
const char kCoreKey = 0;

// package.loaders[2]: scripts come from the state's loader and nowhere else.
int SearchScript(lua_State* L) {
  // The upvalue is a plain pointer set by InstallSearcher. It stays valid through lua_close
  // because ~State calls Close before its members, loader_ among them, are destroyed.
  auto* loader = static_cast<ScriptLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* requested = lua_tostring(L, 1);
  if (!requested) return 0;
  int status = 0;
  {  // C++ objects end here, before any Lua error unwinds this frame
    std::string name = requested;
    std::optional<ScriptSource> source = loader->Read(name);
    if (!source) {
      // Returning a string is not an error to require: it collects the text for its "module not
      // found" message and tries the next searcher.
      std::string message = "\n\t" + loader->DescribeMissing(name);
      lua_pushlstring(L, message.data(), message.size());
      return 1;
    }
    // The "@" tells Lua that the chunk name is a file name, so messages and tracebacks show it as
    // path:line.
    std::string chunk = "@" + source->path;
    status = luaL_loadbuffer(L, source->text.data(), source->text.size(), chunk.c_str());
  }
  if (status != 0) return lua_error(L);  // a compile error names the file; require passes it on
  return 1;
}
// IsNil(x): true for nil and for an engine object that has been destroyed.
int IsNil(lua_State* L) {
  bool nil = lua_isnoneornil(L, 1);
  // A box replaces the first answer. Engine objects are looked up by id rather than through a
  // stored pointer, so a box may outlive its object and still be asked about.
  if (Box* box = ToBox(L, 1))
    nil = box->kind == BoxKind::Engine ? engine::Object::Find(box->id) == nullptr
                                       : box->ptr == nullptr;
  lua_pushboolean(L, nil);
  return 1;
}
}  // namespace

// All coroutines of a state share one registry, so any of its threads finds the same core. Without
// an entry the raw read pushes nil, which lua_touserdata turns into null.
StateCore* StateCore::From(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCoreKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<StateCore*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

// The registry entry owns nothing; the shared_ptr in State keeps the core alive while Lua can
// reach it.
void StateCore::Attach(lua_State* L, StateCore* core) {
  lua_pushlightuserdata(L, const_cast<char*>(&kCoreKey));
  lua_pushlightuserdata(L, core);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

State::State(std::shared_ptr<ScriptLoader> loader)
    : core_(std::make_shared<StateCore>()), loader_(std::move(loader)) {
  if (!loader_) loader_ = std::make_shared<ScriptLoader>();
  lua_State* L = luaL_newstate();
  if (!L) throw std::runtime_error("cannot create a Lua state");
  core_->L = L;
  luaL_openlibs(L);
  LimitLibraryRecursion(L);
  OpenFastPath(L);
  StateCore::Attach(L, core_.get());
  classes_ = std::make_unique<ClassRegistry>(L);
  core_->classes = classes_.get();
  InstallSearcher();
  lua_register(L, "IsNil", IsNil);
}

State::~State() {
  Close();
}

void State::Close() {
  if (!IsOpen()) return;
  lua_State* L = core_->L;
  // References turn inert first, so finalisers that drop C++ objects holding references
  // release nothing twice.
  core_->L = nullptr;
  core_->liveRefs = 0;
  // Finalisers run inside lua_close, so the class registry must still exist here and is released
  // only afterwards.
  lua_close(L);
  core_->classes = nullptr;
  classes_.reset();
  started_ = false;
}

lua_State* State::L() const {
  if (!IsOpen()) throw StateClosedError();
  return core_->L;
}

void State::InstallSearcher() {
  lua_State* L = core_->L;
  lua_getglobal(L, "package");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "path");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "loaders");
  // Keep the preload searcher, replace the file searcher, drop the C-module searchers.
  lua_pushlightuserdata(L, loader_.get());
  lua_pushcclosure(L, SearchScript, 1);
  lua_rawseti(L, -2, 2);
  // Clears from the end down so that the list never has a hole. With LuaJIT's four standard
  // searchers this empties slot 4, then slot 3, leaving preload and SearchScript.
  for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pop(L, 2);
}

void State::OpenModule(lua_CFunction open, const char* name) {
  lua_State* L = this->L();
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  ProtectedCall(L, 1, 1);
}

// The preload searcher stays in slot 1, ahead of SearchScript, so a name registered here wins over
// a script file of the same name.
void State::Preload(const char* name, lua_CFunction open) {
  lua_State* L = this->L();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, open);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

void State::BindAll(const std::vector<std::string>& only) {
  lua_State* L = this->L();
  int top = lua_gettop(L);
  Module module(L);
  const std::vector<RegisteredBinder> binders = RegisteredBinders();
  // The engine's classes first (the core's, then the UI model's): every other binding
  // builds on them.
  for (const RegisteredBinder& b : binders) {
    if (!IsEngineBinder(b.id)) continue;
    module.SetBindingFile(b.file);
    b.binder(module);
  }
  for (const RegisteredBinder& b : binders) {
    if (IsEngineBinder(b.id)) continue;
    // An empty list means no filter. With only = {"a"}, a binder with id "b" is skipped here,
    // while engine binders have already run in the first pass.
    if (!only.empty() && std::find(only.begin(), only.end(), b.id) == only.end()) continue;
    module.SetBindingFile(b.file);
    b.binder(module);
  }
  classes_->Finalise();
  CloseFastPath(L);
  lua_settop(L, top);
}

void State::Start() {
  if (!IsOpen()) throw StateClosedError();
  if (started_) return;
  RunBaseScripts(core_->L);
  // Set only after the base scripts have returned, so a Start that throws can be tried again.
  started_ = true;
}

// Expects the loaded chunk at index top + 1. The call consumes it and its results begin in the
// same place: with top = 2 and three results, the loop reads indexes 3, 4 and 5.
std::vector<Value> State::RunLoaded(int top) {
  lua_State* L = core_->L;
  ProtectedCall(L, 0, LUA_MULTRET);
  std::vector<Value> results;
  for (int i = top + 1; i <= lua_gettop(L); ++i) results.emplace_back(L, i);
  lua_settop(L, top);
  return results;
}

std::vector<Value> State::DoFile(const std::string& name) {
  lua_State* L = this->L();
  std::optional<ScriptSource> source = loader_->Read(name);
  if (!source) {
    std::string message =
        "cannot open " + ScriptLoader::FileName(name) + ": " + loader_->DescribeMissing(name);
    // A missing file or a compile error never reaches ProtectedCall, so it is noted here, and only
    // when HostCallDepth() is 0; at a greater depth the exception alone carries it.
    if (HostCallDepth() == 0) NoteUncaughtError(L, message);
    throw ScriptError(message);
  }
  int top = lua_gettop(L);
  std::string chunk = "@" + source->path;
  if (luaL_loadbuffer(L, source->text.data(), source->text.size(), chunk.c_str()) != 0) {
    // Copied before the stack is cut back, since the Lua string behind the pointer may be
    // collected once it is popped.
    std::string message = lua_tostring(L, -1);
    lua_settop(L, top);
    if (HostCallDepth() == 0) NoteUncaughtError(L, message);
    throw ScriptError(message);
  }
  return RunLoaded(top);
}

std::vector<Value> State::DoString(const std::string& code, const std::string& chunkName) {
  lua_State* L = this->L();
  int top = lua_gettop(L);
  if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
    std::string message = lua_tostring(L, -1);
    lua_settop(L, top);
    throw ScriptError(message);
  }
  return RunLoaded(top);
}

Value State::Require(const std::string& name) {
  lua_State* L = this->L();
  int top = lua_gettop(L);
  lua_getglobal(L, "require");
  lua_pushlstring(L, name.data(), name.size());
  ProtectedCall(L, 1, 1);
  Value result(L, -1);
  lua_settop(L, top);
  return result;
}

namespace {
// Resolves "a.b.c" from the globals in protected mode (tables may have metatables).
int LookupDotted(lua_State* L) {
  size_t len = 0;
  const char* name = lua_tolstring(L, 1, &len);
  std::string_view rest(name, len);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // Each round swaps the container on top for its field. For "UI.open" the first round reads "UI"
  // and leaves rest as "open"; the second finds no dot, reads "open" and returns it.
  while (true) {
    size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    // A missing or plain value partway along the path gives nil instead of an index error.
    if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushlstring(L, part.data(), part.size());
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (dot == std::string_view::npos) return 1;
    rest = rest.substr(dot + 1);
  }
}
}  // namespace

Function State::GetFunction(const std::string& name) {
  lua_State* L = this->L();
  int top = lua_gettop(L);
  lua_pushcfunction(L, LookupDotted);
  lua_pushlstring(L, name.data(), name.size());
  ProtectedCall(L, 1, 1);
  // A value that is not a function, even a table with __call, gives an empty Function.
  Function fn = lua_isfunction(L, -1) ? Function(L, -1) : Function();
  lua_settop(L, top);
  return fn;
}

void State::Collect() {
  lua_gc(L(), LUA_GCCOLLECT, 0);
}

std::size_t State::MemoryBytes() const {
  lua_State* L = this->L();
  // Lua reports whole kilobytes and the remaining bytes separately: 300 and 512 make 300 * 1024 +
  // 512 = 307712.
  return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

}  // namespace quill::lua
