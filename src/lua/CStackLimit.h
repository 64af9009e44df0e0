#pragma once
// Deep library recursion as a Lua error instead of a crash. LuaJIT bounds the Lua stack of
// each coroutine ("stack overflow" past 65,500 slots) but not the C stack: it has no
// LUAI_MAXCCALLS, and every library function that calls back into Lua (string.gsub with a
// function or a table, table.sort's comparator, string.format's and print's __tostring,
// load's reader, lpeg's match-time captures) nests the C stack once more, as does every
// coroutine resumed from another. string.gsub alone takes 9 KB of C stack a level (its
// buffer), so a callback that calls gsub again ran an 8 MB stack out at about 900 levels,
// long before the Lua stack; nested coroutines have a Lua stack each and no bound at all.
//
// Those functions check the C stack left before they run: below the reserve (1 MiB, or a
// quarter of a small thread stack) they raise "C stack overflow ...". tostring calls a
// __tostring metamethod as a call rather than LuaJIT's tail call, so a __tostring that calls
// tostring again nests (and ends in "stack overflow", as the Lua stack fills) instead of
// looping for ever.

#include <lua.hpp>

#include <cstddef>

namespace quill::lua {

// The C stack this thread has left below the caller.
std::size_t CStackLeft();

// Installs the checks into a state's standard libraries (after luaL_openlibs).
void LimitLibraryRecursion(lua_State* L);
// Puts the check in front of `table[name]`, a C function of a native module that calls
// back into Lua (lpeg.match).
void LimitRecursionOf(lua_State* L, int table, const char* name);

}  // namespace quill::lua
