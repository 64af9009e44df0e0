#include "lua/DebugGuards.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "lua/ClassRegistry.h"
#include "lua/pb/StackGuard.h"

namespace quill::lua {

namespace {

// Every guard is a C closure with two upvalues: the hidden set and the library's own
// function, as a light userdata. Scripts see neither: a C function's upvalues are sealed.
lua_CFunction Original(lua_State* L) {
  return reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(2)));
}

// The library function runs in the guard's frame: its arguments, its stack levels and the
// name its errors give are those of the call the script made.
int CallOriginal(lua_State* L) {
  return Original(L)(L);
}

bool InHiddenSet(lua_State* L, int index) {
  lua_pushvalue(L, index);
  lua_rawget(L, lua_upvalueindex(1));
  const bool hidden = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return hidden;
}

// A Lua function compiled from one of the host's own chunks (the class access and fast-path
// wrappers, the base scripts, pb's codecs). A script naming its own chunk so only hides it.
bool FromHostChunk(lua_State* L, int index) {
  lua_Debug ar;
  lua_pushvalue(L, index);
  if (!lua_getinfo(L, ">S", &ar) || !ar.source) return false;
  const std::string_view source(ar.source);
  return source.starts_with("=quill.") || source.starts_with("=pb.");
}

int Absolute(lua_State* L, int index) {
  return index > 0 ? index : lua_gettop(L) + index + 1;
}

// In the hidden set, or a Lua function of the host's own chunks: scripts do not get it from
// a stack frame either.
bool Hidden(lua_State* L, int index) {
  index = Absolute(L, index);
  return lua_isfunction(L, index) &&
         (InHiddenSet(L, index) || (!lua_iscfunction(L, index) && FromHostChunk(L, index)));
}

// Whose upvalues, locals and environment scripts do not see: what is in them is the host's.
bool Sealed(lua_State* L, int index) {
  return lua_iscfunction(L, index) || Hidden(L, index);
}

// Whether the function running at `level` of `thread` is sealed (false when there is none).
bool FrameSealed(lua_State* L, lua_State* thread, int level) {
  lua_Debug ar;
  if (!lua_getstack(thread, level, &ar) || !lua_checkstack(thread, 1)) return false;
  if (!lua_getinfo(thread, "f", &ar)) return false;
  if (thread != L) lua_xmove(thread, L, 1);
  const bool sealed = Sealed(L, -1);
  lua_pop(L, 1);
  return sealed;
}

// debug.getupvalue / setupvalue (f, n): a sealed function reads as having no upvalues.
int GuardUpvalue(lua_State* L) {
  if (Sealed(L, 1)) return 0;
  return CallOriginal(L);
}

// debug.upvalueid (f, n) / upvaluejoin (f1, n1, f2, n2): refused for sealed functions.
int GuardUpvalueId(lua_State* L) {
  if (Sealed(L, 1) || (lua_gettop(L) >= 3 && Sealed(L, 3)))
    return luaL_argerror(L, 2, "invalid upvalue index");
  return CallOriginal(L);
}

// debug.getlocal / setlocal ([thread,] level | f, n): a frame of a sealed function reads as
// having no locals (a C function's stack slots are the host's values, and setting one would
// hand it a value of another type). Level 0 is the guard itself, as it was the original.
int GuardLocal(lua_State* L) {
  lua_State* thread = L;
  int at = 1;
  if (lua_type(L, 1) == LUA_TTHREAD) {
    thread = lua_tothread(L, 1);
    at = 2;
  }
  const bool sealed = lua_type(L, at) == LUA_TNUMBER
                          ? FrameSealed(L, thread, static_cast<int>(lua_tointeger(L, at)))
                          : lua_isfunction(L, at) && Sealed(L, at);
  if (sealed) {
    lua_pushnil(L);
    return 1;
  }
  return CallOriginal(L);
}

// debug.getinfo: the same, without `func` when it is a hidden or host-chunk function.
int GuardInfo(lua_State* L) {
  const int results = CallOriginal(L);
  if (results == 1 && lua_istable(L, -1)) {
    lua_getfield(L, -1, "func");
    const bool hidden = Hidden(L, -1);
    lua_pop(L, 1);
    if (hidden) {
      lua_pushnil(L);
      lua_setfield(L, -2, "func");
    }
  }
  return results;
}

int RefuseRegistry(lua_State* L) {
  return luaL_error(L,
                    "debug.getregistry is turned off: the registry holds the host's own "
                    "references (keep script data in tables of your own)");
}

// debug.setmetatable: a box metatable marks a value as a host object, so only the binding
// layer gives it (a foreign userdata with it would be read as a box); and a userdata keeps
// the metatable it was made with, since the library functions of a userdata's metatable
// take any userdata with that metatable for one of theirs.
int GuardSetMetatable(lua_State* L) {
  if (lua_istable(L, 2)) {
    lua_pushlightuserdata(L, const_cast<char*>(&kBoxMarkKey));
    lua_rawget(L, 2);
    const bool box = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (box)
      return luaL_error(L,
                        "debug.setmetatable: the metatable of a host object cannot be given "
                        "to another value");
  }
  if (lua_type(L, 1) == LUA_TUSERDATA)
    return luaL_error(L,
                      "debug.setmetatable: a userdata keeps the metatable it was made with "
                      "(newproxy(true) makes one with a metatable of its own to fill)");
  return CallOriginal(L);
}

// debug.getfenv: a userdata has none for scripts; a sealed function's reads as the globals.
int GuardDebugGetfenv(lua_State* L) {
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    lua_pushnil(L);
    return 1;
  }
  if (Sealed(L, 1)) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return 1;
  }
  return CallOriginal(L);
}

int GuardDebugSetfenv(lua_State* L) {
  if (lua_type(L, 1) == LUA_TUSERDATA || Sealed(L, 1))
    return luaL_error(L,
                      "debug.setfenv: only a script function or a thread has an environment "
                      "scripts may change");
  return CallOriginal(L);
}

// getfenv ([f | level]): a sealed function's environment reads as the globals.
int GuardGetfenv(lua_State* L) {
  const bool sealed = lua_isfunction(L, 1)
                          ? Sealed(L, 1)
                          : lua_type(L, 1) == LUA_TNUMBER && lua_tointeger(L, 1) > 0 &&
                                FrameSealed(L, L, static_cast<int>(lua_tointeger(L, 1)));
  if (sealed) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return 1;
  }
  return CallOriginal(L);
}

// setfenv (f | level, table): refused for a sealed function, as LuaJIT refuses a C function.
int GuardSetfenv(lua_State* L) {
  const bool sealed = lua_isfunction(L, 1)
                          ? Sealed(L, 1)
                          : lua_type(L, 1) == LUA_TNUMBER && lua_tointeger(L, 1) > 0 &&
                                FrameSealed(L, L, static_cast<int>(lua_tointeger(L, 1)));
  if (sealed) return luaL_error(L, "'setfenv' cannot change environment of given object");
  return CallOriginal(L);
}

// jit.util.tracek: compiled traces hold the wrappers' constants (their cdata among them),
// which scripts must not get.
int GuardTraceConstant(lua_State* L) {
  const int results = CallOriginal(L);
  const int first = lua_gettop(L) - results + 1;
  if (results > 0 && (lua_type(L, first) == 10 /* cdata */ || lua_isfunction(L, first))) {
    lua_pushnil(L);
    lua_replace(L, first);
  }
  return results;
}

// Replaces `table[name]` (a C function of the library) by `guard` around it.
void Guard(lua_State* L, int table, int hidden, const char* name, lua_CFunction guard) {
  lua_getfield(L, table, name);
  const lua_CFunction original = lua_tocfunction(L, -1);
  // It runs with the guard's upvalues: it must not read any of its own.
  const bool ownUpvalues = original && lua_getupvalue(L, -1, 1) != nullptr;
  lua_settop(L, ownUpvalues ? -3 : -2);
  if (ownUpvalues)
    throw std::logic_error(std::string("this LuaJIT's ") + name +
                           " keeps upvalues: it cannot be guarded");
  if (!original) {
    lua_getfield(L, table, name);
    const bool absent = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (absent) return;
    throw std::logic_error(std::string("this LuaJIT's ") + name +
                           " is not a C function: it cannot be guarded");
  }
  lua_pushvalue(L, hidden);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(original));
  lua_pushcclosure(L, guard, 2);
  lua_getfield(L, table, name);  // a library function may read its environment
  lua_getfenv(L, -1);
  lua_setfenv(L, -3);
  lua_pop(L, 1);
  lua_setfield(L, table, name);
}

// package.preload["jit.util"]: the original loader, then tracek guarded.
int LoadJitUtil(lua_State* L) {
  lua_settop(L, 1);
  if (CallOriginal(L) != 1 || !lua_istable(L, -1)) return 1;
  Guard(L, lua_gettop(L), lua_upvalueindex(1), "tracek", GuardTraceConstant);
  return 1;
}

void GuardJitUtil(lua_State* L, int hidden) {
  lua_getglobal(L, "package");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "loaded");
  lua_getfield(L, -1, "jit.util");
  if (lua_istable(L, -1))  // opened already (luaL_openlibs does not): guarded in place
    Guard(L, lua_gettop(L), hidden, "tracek", GuardTraceConstant);
  lua_pop(L, 2);
  lua_getfield(L, -1, "preload");
  if (lua_istable(L, -1)) Guard(L, lua_gettop(L), hidden, "jit.util", LoadJitUtil);
  lua_pop(L, 2);
}

}  // namespace

void InstallDebugGuards(lua_State* L, int hidden) {
  pb::StackGuard guard(L);
  hidden = Absolute(L, hidden);
  lua_getglobal(L, "debug");
  if (lua_istable(L, -1)) {
    const int debug = lua_gettop(L);
    Guard(L, debug, hidden, "getupvalue", GuardUpvalue);
    Guard(L, debug, hidden, "setupvalue", GuardUpvalue);
    Guard(L, debug, hidden, "upvalueid", GuardUpvalueId);
    Guard(L, debug, hidden, "upvaluejoin", GuardUpvalueId);
    Guard(L, debug, hidden, "getlocal", GuardLocal);
    Guard(L, debug, hidden, "setlocal", GuardLocal);
    Guard(L, debug, hidden, "getinfo", GuardInfo);
    Guard(L, debug, hidden, "getregistry", RefuseRegistry);
    Guard(L, debug, hidden, "setmetatable", GuardSetMetatable);
    Guard(L, debug, hidden, "getfenv", GuardDebugGetfenv);
    Guard(L, debug, hidden, "setfenv", GuardDebugSetfenv);
  }
  lua_pop(L, 1);
  Guard(L, LUA_GLOBALSINDEX, hidden, "getfenv", GuardGetfenv);
  Guard(L, LUA_GLOBALSINDEX, hidden, "setfenv", GuardSetfenv);
  GuardJitUtil(L, hidden);
}

}  // namespace quill::lua
