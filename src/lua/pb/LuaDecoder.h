#pragma once
// Decodes protocol-buffer bytes into Lua tables. Faults in the bytes (truncation, lengths
// past the end, wrong wire types, nesting too deep, types not loaded) throw CodecError.
#include "lua/pb/MessageType.h"
#include "lua/pb/Options.h"

#include <lua.hpp>

#include <string_view>

namespace quill::lua::pb {

class LuaDecoder {
 public:
  static constexpr int kMaxDepth = 100;

  // Decodes into the table at index table. A table made for the call is "fresh": nothing
  // else is in it, which lets the decoder skip reading it back.
  static void Decode(lua_State* L, const Options& options, const MessageType& type,
                     std::string_view bytes, int table, bool fresh);

  // Checks the bytes as decode would, without building anything: run before decoding into
  // a table the caller owns, so that bad bytes leave that table untouched.
  static void Validate(const MessageType& type, std::string_view bytes);
};

}  // namespace quill::lua::pb
