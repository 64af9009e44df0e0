#include "lua/Sandbox.h"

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
}  // namespace

void TurnOffUnsafeLibraries(lua_State* L, const char* setting) {
  Replace(L, "package", "loadlib", "package.loadlib", setting);
  Replace(L, "io", "popen", "io.popen", setting);
  Replace(L, "os", "execute", "os.execute", setting);
  // require "ffi" finds the refusal in package.preload; loaded copies go.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushnil(L);
  lua_setfield(L, -2, "ffi");
  lua_pop(L, 1);
  lua_getfield(L, -1, "preload");
  PushRefusal(L, "the ffi module", setting);
  lua_setfield(L, -2, "ffi");
  lua_pop(L, 2);
  lua_pushnil(L);
  lua_setglobal(L, "ffi");
}

}  // namespace quill::lua
