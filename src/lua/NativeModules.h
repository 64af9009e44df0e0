#pragma once
// The native modules linked into the host. Each is a luaopen_ function that leaves its
// module table on the stack; the script host opens them into every state it builds.

#include <lua.hpp>

namespace quill::lua {

class NativeModules {
 public:
  NativeModules() = delete;

  static const lua_CFunction OpenPb;          // "pb": protocol buffers
  static const lua_CFunction OpenLpeg;        // "lpeg"
  static const lua_CFunction OpenBit;         // "bit": LuaJIT's own
  static const lua_CFunction OpenSocketCore;  // "socket.core": LuaSocket
  static const lua_CFunction OpenMimeCore;    // "mime.core": LuaSocket's MIME codecs
  static const lua_CFunction OpenCJson;       // "cjson"
  static const lua_CFunction OpenCJsonSafe;   // "cjson.safe"
};

}  // namespace quill::lua
