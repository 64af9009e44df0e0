#include "lua/NativeModules.h"

#include "lua/CStackLimit.h"
#include "lua/pb/LuaPb.h"

// The module archives from Debian's packages export plain C entry points.
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace quill::lua {

namespace {
// Match-time and function captures call back into Lua from inside a match.
int OpenLimitedLpeg(lua_State* L) {
  luaopen_lpeg(L);
  LimitRecursionOf(L, -1, "match");
  return 1;
}
}  // namespace

const lua_CFunction NativeModules::OpenPb = luaopen_pb;
const lua_CFunction NativeModules::OpenLpeg = OpenLimitedLpeg;
const lua_CFunction NativeModules::OpenBit = luaopen_bit;
const lua_CFunction NativeModules::OpenSocketCore = luaopen_socket_core;
const lua_CFunction NativeModules::OpenMimeCore = luaopen_mime_core;
const lua_CFunction NativeModules::OpenCJson = luaopen_cjson;
const lua_CFunction NativeModules::OpenCJsonSafe = luaopen_cjson_safe;

}  // namespace quill::lua
