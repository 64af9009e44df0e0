/*
 * Keeps one table in the Lua registry under the address of a static, with the hidden functions as
 * its keys. Add looks the table up afresh on each call, so a function passed to it before Publish
 * has run is not recorded and must be added again later.
 */
#include "lua/pb/HiddenFunctions.h"

namespace quill::lua::pb {

namespace {

const char kSetKey = 0;  // its address is the registry key

int Absolute(lua_State* L, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

void PushSet(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kSetKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace

void HiddenFunctions::Publish(lua_State* L, int index) {
  index = Absolute(L, index);
  lua_pushlightuserdata(L, const_cast<char*>(&kSetKey));
  lua_pushvalue(L, index);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

bool HiddenFunctions::Published(lua_State* L) {
  PushSet(L);
  const bool published = lua_istable(L, -1);
  lua_pop(L, 1);
  return published;
}

void HiddenFunctions::Add(lua_State* L, int index) {
  // Fixed before the pushes below change what a negative index refers to: with 5 slots in use, -1
  // becomes 5.
  index = Absolute(L, index);
  const int top = lua_gettop(L);
  PushSet(L);
  const int set = lua_gettop(L);
  if (lua_istable(L, set) && lua_isfunction(L, index)) {
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, set);
  } else if (lua_istable(L, set) && lua_istable(L, index)) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      if (lua_isfunction(L, -1)) {
        lua_pushboolean(L, 1);
        lua_rawset(L, set);  // set[value] = true, leaving the key for lua_next
      } else {
        lua_pop(L, 1);
      }
    }
  }
  lua_settop(L, top);
}

}  // namespace quill::lua::pb
