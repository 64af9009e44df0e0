#pragma once
// The native modules linked into the host. Each is a luaopen_ function that leaves its
// module table on the stack; the script host opens them into every state it builds.

#include <lua.hpp>

namespace quill::lua::native {

extern const lua_CFunction OpenPb;          // "pb": protocol buffers
extern const lua_CFunction OpenLpeg;        // "lpeg"
extern const lua_CFunction OpenBit;         // "bit": LuaJIT's own
extern const lua_CFunction OpenSocketCore;  // "socket.core": LuaSocket
extern const lua_CFunction OpenMimeCore;    // "mime.core": LuaSocket's MIME codecs
extern const lua_CFunction OpenCJson;       // "cjson"
extern const lua_CFunction OpenCJsonSafe;   // "cjson.safe"

}  // namespace quill::lua::native
