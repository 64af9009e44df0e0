// Feeds arbitrary bytes to pb.decode. The first input byte picks the message type and the
// options; the rest are the message bytes. Whatever decodes must encode again and decode
// again, and a decode into a caller's table that fails must leave that table alone.
#include "lua/pb/LuaPb.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kTypes[] = {
    "quilltest.two.Scalars", "quilltest.two.WithDefaults",   "quilltest.two.Repeats",
    "quilltest.two.Node",    "quilltest.two.Choice",         "quilltest.two.Legacy",
    "quilltest.two.Tables",  "quilltest.three.Scalars",      "quilltest.three.Player",
    "quilltest.three.Tree",  "quilltest.three.Lookup",       "quilltest.three.ScalarsV2",
    "quilltest.two.Slim",    "quilltest.two.RepeatsFlipped", "quilltest.three.Card",
    "quilltest.common.Point"};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

const char kCheck[] = R"lua(
local pb, name, bytes, into = ...
local mine = into and { sentinel = true } or nil
local ok, decoded = pcall(pb.decode, name, bytes, mine)
if not ok then
  assert(type(decoded) == "string" and decoded:find("pb.decode", 1, true), "unclear error")
  if mine then
    assert(mine.sentinel == true and next(mine, next(mine)) == nil, "failed decode changed the table")
  end
  return
end
local again = pb.encode(name, decoded)
pb.decode(name, again)
)lua";

[[noreturn]] void fatal(const char* what, lua_State* L) {
  std::fprintf(stderr, "%s: %s\n", what, lua_tostring(L, -1));
  std::abort();
}

lua_State* state = nullptr;

void CloseState() {
  lua_close(state);
  state = nullptr;
}

lua_State* MakeState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaopen_pb(L);
  lua_setglobal(L, "pb");
  std::ifstream in(QUILL_FUZZ_PB_SCHEMA, std::ios::binary);
  std::stringstream schema;
  schema << in.rdbuf();
  const std::string bytes = schema.str();
  lua_getglobal(L, "pb");
  lua_getfield(L, -1, "load");
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_call(L, 1, 1);
  if (!lua_toboolean(L, -1)) fatal("schema did not load", L);
  lua_settop(L, 0);
  if (luaL_loadbuffer(L, kCheck, sizeof kCheck - 1, "=check") != 0) fatal("check script", L);
  lua_setglobal(L, "check");
  return L;
}

void SetOptions(lua_State* L, uint8_t selector) {
  static const char* const kEnums[] = {"enum_as_name", "enum_as_value"};
  static const char* const kInt64[] = {"int64_as_number", "int64_as_string", "int64_as_hexstring",
                                       "int64_as_cdata"};
  static const char* const kDefaults[] = {"auto_default_values", "no_default_values",
                                          "use_default_values", "use_default_metatable"};
  const char* chosen[] = {
      kEnums[selector & 1], kInt64[(selector >> 1) & 3], kDefaults[(selector >> 3) & 3],
      (selector & 0x20) != 0 ? "decode_default_array" : "no_decode_default_array"};
  lua_getglobal(L, "pb");
  for (const char* option : chosen) {
    lua_getfield(L, -1, "option");
    lua_pushstring(L, option);
    lua_call(L, 1, 0);
  }
  lua_pop(L, 1);
}

}  // namespace

// LuaJIT keeps its objects in memory of its own with tagged pointers, which LeakSanitizer
// cannot follow: what the module keeps in a live state would show as leaked. Leaks are
// checked by the pb tests under the sanitizers instead, where every state is closed.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = MakeState();
  std::atexit(CloseState);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = state;
  static unsigned runs = 0;
  if (size < 2) return 0;
  const uint8_t typeByte = data[0];
  const uint8_t optionByte = data[1];
  SetOptions(L, optionByte);
  lua_getglobal(L, "check");
  lua_getglobal(L, "pb");
  lua_pushstring(L, kTypes[typeByte % kTypeCount]);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 2), size - 2);
  lua_pushboolean(L, (optionByte & 0x40) != 0);
  if (lua_pcall(L, 4, 0, 0) != 0) fatal("decoded message did not survive encode and decode", L);
  if (lua_gettop(L) != 0) {
    std::fprintf(stderr, "stack left unbalanced\n");
    std::abort();
  }
  if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
