#pragma once
// Encodes Lua tables as protocol-buffer bytes. Fields are written in field-number order,
// so equal tables give equal bytes (map entries follow the table's own order). A value of
// the wrong Lua type, an integer out of its field's range, an unknown enum name, a type not
// loaded or tables nested too deeply (a table inside itself) throw CodecError.
#include "lua/pb/MessageType.h"
#include "lua/pb/Options.h"
#include "lua/pb/WireWriter.h"

#include <lua.hpp>

namespace quill::lua::pb {

class LuaEncoder {
 public:
  static constexpr int kMaxDepth = 100;

  static void Encode(lua_State* L, const Options& options, const MessageType& type, int table,
                     WireWriter& out);
};

}  // namespace quill::lua::pb
