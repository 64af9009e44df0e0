// pb.option, pb.tohex and pb.fromhex.
#include "lua/pb/LuaPbApi.h"
#include "lua/pb/ModuleState.h"

#include "base/HexText.h"

#include <string>

namespace quill::lua::pb::api {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Lua-style string positions: 1-based, negative from the end, clamped to the string.
size_t Position(lua_Integer pos, size_t length, bool isEnd) {
  // With length 5, -1 becomes 5 and -5 becomes 1.
  if (pos < 0) pos = static_cast<lua_Integer>(length) + pos + 1;
  // An end may be 0, one before the first character, so that a range can be empty; a start is at
  // least 1.
  if (pos < (isEnd ? 0 : 1)) pos = isEnd ? 0 : 1;
  // A start past the text stops one after it, an end on its last character. For an empty string
  // the default range becomes 1 to 0, so ToHex loops zero times.
  if (pos > static_cast<lua_Integer>(length))
    pos = static_cast<lua_Integer>(length) + (isEnd ? 0 : 1);
  return static_cast<size_t>(pos);
}

}  // namespace

int Option(lua_State* L) {
  size_t size = 0;
  const char* name = luaL_checklstring(L, 1, &size);
  ModuleState& state = ModuleState::FromUpvalue(L);
  if (state.CodecOptions().Apply({name, size})) {
    state.ForgetDefaults(L);  // cached defaults show enums and 64-bit values as the options said
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  lua_pushfstring(L, "pb.option: unknown option '%s'", name);
  return 2;
}

int ToHex(lua_State* L) {
  size_t size = 0;
  const char* bytes = luaL_checklstring(L, 1, &size);
  const size_t first = Position(luaL_optinteger(L, 2, 1), size, false);
  const size_t last = Position(luaL_optinteger(L, 3, -1), size, true);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The clamping keeps i - 1 inside the string, and a start after the end gives an empty result.
  for (size_t i = first; i <= last; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i - 1]);
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int FromHex(lua_State* L) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  std::string bytes;
  int high = -1;
  for (size_t i = 0; i < size; ++i) {
    if (IsSpace(text[i])) continue;
    const int digit = base::HexDigitValue(text[i]);
    if (digit < 0)
      return luaL_error(L, "pb.fromhex: invalid hex digit '%c' at position %d", text[i],
                        int(i + 1));
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  if (high >= 0) return luaL_error(L, "pb.fromhex: odd number of hex digits");
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

}  // namespace quill::lua::pb::api
