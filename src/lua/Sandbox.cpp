#include "lua/Sandbox.h"

#include <string_view>

namespace quill::lua {

namespace {
// Upvalues: the name of what is off, the setting that turns it on.
int RefuseUnsafe(lua_State* L) {
  return luaL_error(L,
                    "%s is turned off: scripts may not load native code or start programs "
                    "(the setting %s turns it on)",
                    lua_tostring(L, lua_upvalueindex(1)), lua_tostring(L, lua_upvalueindex(2)));
}

void PushRefusal(lua_State* L, const char* what, const char* setting) {
  lua_pushstring(L, what);
  lua_pushstring(L, setting);
  lua_pushcclosure(L, RefuseUnsafe, 2);
}

void Replace(lua_State* L, const char* table, const char* field, const char* what,
             const char* setting) {
  lua_getglobal(L, table);
  if (lua_istable(L, -1)) {
    PushRefusal(L, what, setting);
    lua_setfield(L, -2, field);
  }
  lua_pop(L, 1);
}

// require with the ffi module refused before the real require runs: a loader that raised
// would leave require's "loop or previous error" marker instead of this message.
// Upvalues: the real require, the setting.
int RequireWithoutFfi(lua_State* L) {
  const char* name = lua_tostring(L, 1);
  if (name && std::string_view(name) == "ffi")
    return luaL_error(L,
                      "the ffi module is turned off: scripts may not load native code (the "
                      "setting %s turns it on)",
                      lua_tostring(L, lua_upvalueindex(2)));
  // The profiler's timer and callbacks belong to the host (quill run --profile).
  if (name && std::string_view(name) == "jit.profile")
    return luaL_error(L,
                      "the jit.profile module is turned off: the host profiles scripts "
                      "(quill run --profile FILE; the setting %s turns it on)",
                      lua_tostring(L, lua_upvalueindex(2)));
  const int nargs = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, nargs, LUA_MULTRET);
  return lua_gettop(L);
}
}  // namespace

void TurnOffUnsafeLibraries(lua_State* L, const char* setting) {
  Replace(L, "package", "loadlib", "package.loadlib", setting);
  Replace(L, "io", "popen", "io.popen", setting);
  Replace(L, "os", "execute", "os.execute", setting);
  lua_getglobal(L, "package");
  for (const char* table : {"loaded", "preload"}) {
    lua_getfield(L, -1, table);
    for (const char* module : {"ffi", "jit.profile"}) {
      lua_pushnil(L);
      lua_setfield(L, -2, module);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_setglobal(L, "ffi");
  lua_getglobal(L, "require");
  lua_pushstring(L, setting);
  lua_pushcclosure(L, RequireWithoutFfi, 2);
  lua_setglobal(L, "require");
}

}  // namespace quill::lua
