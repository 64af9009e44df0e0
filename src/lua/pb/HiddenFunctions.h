#pragma once
// The set of functions whose insides scripts must not see: upvalues, locals while they run.
// The binding layer publishes it when it guards the debug library (it holds LuaJIT's FFI in
// such functions); pb adds its generated codecs to it. Without a published set nothing is
// guarded, and holders of the FFI must only exist where scripts have the FFI anyway.
#include <lua.hpp>

namespace quill::lua::pb {

class HiddenFunctions {
 public:
  // Makes the weak-keyed table at `index` the state's set.
  static void Publish(lua_State* L, int index);
  static bool Published(lua_State* L);
  // Adds the function at `index` (a table: each function value in it); no-op without a set.
  static void Add(lua_State* L, int index);
};

}  // namespace quill::lua::pb
