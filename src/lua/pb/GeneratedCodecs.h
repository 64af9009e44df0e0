#pragma once
// Runs the Lua codecs made from CodecSource for pb.encode and pb.decode, compiling each
// type's on its first use; the C codec does every call they do not take (options other than
// the defaults, a decode into a given table, a nested call, a type not covered, a value they
// give up on, LuaJIT's compiler turned off: interpreted, they are slower than the C codec).
//
// The codecs hold LuaJIT's FFI, which scripts must not reach. The FFI is taken when the
// module opens (before the host turns it off for scripts) and kept, with the codecs, in
// functions of the hidden set (HiddenFunctions), so the guarded debug library shows nothing
// inside them. Where no hidden set is published, codecs are made only while scripts can load
// the FFI themselves.
#include "lua/pb/MessageType.h"
#include "lua/pb/ModuleState.h"

#include <lua.hpp>

namespace quill::lua::pb {

class GeneratedCodecs {
 public:
  // From luaopen_pb. Does nothing when the state has no FFI or has the pieces already.
  static void Open(lua_State* L);

  // Module functions only. True with the bytes (or the table) pushed; false, having pushed
  // nothing, when the C codec must do the call. Errors raised inside (a script's debug hook)
  // propagate.
  static bool Encode(lua_State* L, ModuleState& state, const MessageType& type, int table);
  static bool Decode(lua_State* L, ModuleState& state, const MessageType& type, int bytes);

  // Drops every compiled codec: the types changed.
  static void Forget(lua_State* L);

  // For tests: how many types have compiled codecs; switching them off and on, so that the
  // same calls can be made on both paths.
  static int Compiled(lua_State* L);
  static void SetEnabled(lua_State* L, bool enabled);
};

}  // namespace quill::lua::pb
