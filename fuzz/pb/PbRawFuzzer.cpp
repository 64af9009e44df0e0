// Feeds arbitrary formats and bytes to pb.unpack and to a pb.slice walk. The first input
// byte says how long the format is; the format follows, then the data. Every fault must be
// a clear pb error; whatever unpacks must pack again (for the letters pack takes) to bytes
// that unpack to the same values.
#include "lua/pb/LuaPb.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kCheck[] = R"lua(
local pb, format, data = ...
local function clear(err)
  assert(type(err) == "string" and err:find("^pb%.") , "unclear error: " .. tostring(err))
end
local values = { pcall(pb.unpack, data, format, 3, 1, 2, 0, 5) }
if not values[1] then clear(values[2]) else
  local plain = format:gsub("[^vdqsbfFijuxyIJUXY]", "")
  if plain == format then
    local again = pb.pack(format, unpack(values, 2))
    local back = { pb.unpack(again, format) }
    for i = 2, #values do
      local a, b = values[i], back[i - 1]
      assert(a == b or (a ~= a and b ~= b), "value " .. (i - 1) .. " changed")
    end
  end
end
local s = pb.slice.new(data)
for i = 1, #format do
  local letter = format:sub(i, i)
  local ok, err
  if letter == "(" then ok, err = pcall(s.enter, s)
  elseif letter == ")" then ok, err = pcall(s.leave, s)
  elseif letter == "[" then ok, err = pcall(s.enter, s, i, i + 3)
  else ok, err = pcall(s.unpack, s, letter, 2) end
  if not ok then clear(err) end
  assert(#s >= 0 and #s <= #data)
end
local b = pb.buffer.new(data)
local ok, err = pcall(b.pack, b, format, 1, -1, "x", 2.5, true)
if not ok then clear(err) assert(b:result() == data, "failed pack changed the buffer") end
)lua";

[[noreturn]] void Fatal(const char* what, lua_State* L) {
  std::fprintf(stderr, "%s: %s\n", what, lua_tostring(L, -1));
  std::abort();
}

lua_State* state = nullptr;

void CloseState() {
  lua_close(state);
  state = nullptr;
}

}  // namespace

// See PbDecodeFuzzer.cpp: leaks are checked by the pb tests, where every state is closed.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = luaL_newstate();
  luaL_openlibs(state);
  luaopen_pb(state);
  lua_setglobal(state, "pb");
  if (luaL_loadbuffer(state, kCheck, sizeof kCheck - 1, "=check") != 0)
    Fatal("check script", state);
  lua_setglobal(state, "check");
  std::atexit(CloseState);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = state;
  static unsigned runs = 0;
  if (size < 1) return 0;
  const size_t formatSize = data[0] % 16 < size - 1 ? data[0] % 16 : size - 1;
  lua_getglobal(L, "check");
  lua_getglobal(L, "pb");
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), formatSize);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1 + formatSize), size - 1 - formatSize);
  if (lua_pcall(L, 3, 0, 0) != 0) Fatal("raw data check failed", L);
  if (lua_gettop(L) != 0) {
    std::fprintf(stderr, "stack left unbalanced\n");
    std::abort();
  }
  if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
