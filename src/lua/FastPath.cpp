#include "lua/FastPath.h"

#include <stdexcept>
#include <string>

#include "lua/Convert.h"
#include "lua/DebugGuards.h"
#include "lua/EmbeddedLua.h"
#include "lua/pb/HiddenFunctions.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace fast {
int g_running = 0;
std::int32_t g_status = 0;

namespace {
// Main thread only, as every state is; filled by a failed fast call and read right after it.
std::string& ErrorSlot() noexcept {
  static std::string message;
  return message;
}
}  // namespace

void SetError(const char* message) noexcept {
  try {
    ErrorSlot() = message;
  } catch (...) {
    ErrorSlot().clear();
  }
}

std::string& TextSlot() noexcept {
  static std::string text;
  return text;
}
}  // namespace fast

namespace {

// The registry keys of the wrapper factory (while registration runs) and of the ffi's holder.
const char kFactoryKey = 0;
const char kAnchorKey = 0;

int HoldsFfi(lua_State*) {
  return 0;
}

// Raises the message of the fast call that just failed, naming the script line.
int RaiseFastError(lua_State* L) {
  PushScriptWhere(L);
  const std::string& message = fast::ErrorSlot();
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  return lua_error(L);
}

bool RequireFfi(lua_State* L) {
  lua_getglobal(L, "require");
  lua_pushliteral(L, "ffi");
  if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

// The wrapper factory, made from the ffi module on top of the stack (popped).
void MakeFactory(lua_State* L, int hidden) {
  const int ffi = lua_gettop(L);
  // This LuaJIT crashes in lua_close once the ffi module table has been collected (which
  // it is when the sandbox drops it from package.loaded): a hidden function holds it.
  lua_pushlightuserdata(L, const_cast<char*>(&kAnchorKey));
  lua_pushvalue(L, ffi);
  lua_pushcclosure(L, HoldsFfi, 1);
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, hidden);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // The factory (FastPathFactory.lua): it holds the ffi module, so it lives only while the
  // binders run, before any game script. The wrappers it makes hold their entry point (a
  // cdata function), their result cell and ffi.string; the debug guards (DebugGuards.cpp)
  // keep those from scripts. The chunk is named like the class access chunk, so error
  // messages skip its frames and name the script line.
  if (luaL_loadbuffer(L, EmbeddedLua::FastPathFactory.data(), EmbeddedLua::FastPathFactory.size(),
                      "=quill.class") != 0)
    throw std::logic_error(lua_tostring(L, -1));
  lua_pushvalue(L, ffi);
  lua_pushvalue(L, hidden);
  lua_pushcfunction(L, RaiseFastError);
  lua_getglobal(L, "loadstring");
  lua_getglobal(L, "setfenv");
  lua_getglobal(L, "table");
  lua_getfield(L, -1, "concat");
  lua_remove(L, -2);
  lua_pushlightuserdata(L, &fast::g_status);
  if (lua_pcall(L, 7, 1, 0) != 0) throw std::logic_error(lua_tostring(L, -1));
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
}

}  // namespace

void OpenFastPath(lua_State* L) {
  pb::StackGuard guard(L);
  lua_newtable(L);  // the binding layer's own functions, by identity
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  const int hidden = lua_gettop(L);
  pb::HiddenFunctions::Publish(L, hidden);    // pb's generated codecs join the set
  if (RequireFfi(L)) MakeFactory(L, hidden);  // else every member stays classic
  // Guarded with or without an FFI, since the classic path, too, takes a value with a box
  // metatable for a box; after the factory, which gives its wrappers an environment.
  InstallDebugGuards(L, hidden);
  lua_pop(L, 1);
}

void CloseFastPath(lua_State* L) {
  pb::StackGuard guard(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void WrapFast(lua_State* L, const ClassInfo& cls, const std::string& shape,
              const std::string& ctype, void* entry, const void* target, bool overloaded) {
  pb::StackGuard guard(L);
  const int classic = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<char*>(&kFactoryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {  // registration after the binders ran: the classic path
    lua_pop(L, 1);
    return;
  }
  lua_pushlstring(L, shape.data(), shape.size());
  lua_pushlstring(L, ctype.data(), ctype.size());
  lua_pushlightuserdata(L, entry);
  lua_pushlightuserdata(L, const_cast<void*>(target));
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
  lua_pushvalue(L, classic);
  lua_pushboolean(L, overloaded);
  if (lua_pcall(L, 8, 1, 0) != 0) throw std::logic_error(lua_tostring(L, -1));
  lua_replace(L, classic);
}

}  // namespace quill::lua
