#pragma once
// Pushes decoded values into Lua as the state's options ask: enum values as names or
// numbers, 64-bit integers as numbers, "#" strings or int64 cdata, and field defaults.
// Only for module functions: the name table is upvalue 2, or a stack slot holding it (faster
// to reach, for the decoder's many names).
#include "lua/pb/MessageType.h"
#include "lua/pb/Options.h"

#include <lua.hpp>

#include <cstdint>

namespace quill::lua::pb {

class EnumType;

class LuaValues {
 public:
  LuaValues(lua_State* L, const Options& options, int names = lua_upvalueindex(2))
      : L_(L), options_(options), names_(names) {}

  void PushName(int slot) const { lua_rawgeti(L_, names_, slot); }
  void PushInt64(int64_t value) const;
  void PushUint64(uint64_t value) const;
  void PushEnum(const EnumType* type, int32_t number) const;

  // Whether a field shows a default in decoded tables under the given mode.
  static bool ShowsDefault(const Field& field, DefaultsMode mode) {
    if (field.IsRepeated() || field.IsMessage() || mode == DefaultsMode::None) return false;
    if (field.defaultValue.declared) return mode != DefaultsMode::Auto;
    return !field.explicitPresence;
  }
  // The value an absent field reads as: its declared default or its kind's zero.
  void PushDefault(const Field& field) const;

 private:
  void PushCdata(uint64_t bits, bool isUnsigned) const;

  lua_State* L_;
  const Options& options_;
  int names_;
};

}  // namespace quill::lua::pb
