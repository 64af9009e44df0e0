#pragma once
// The "pb" module: protocol buffers for game scripts, with the script API of the common
// protocol-buffer module for Lua (see README.md beside this file).
#include <lua.hpp>

// Opens the module into the state and leaves its table on the stack. Loaded types and
// options belong to the state and go with it when it is closed.
extern "C" int luaopen_pb(lua_State* L);
