#pragma once
// Reads a Lua value (number, integer text, int64/uint64 cdata) as the bits of an integer of
// a given width, for the encoder and for pb.pack.
//
// By default a number is truncated toward zero and any value is wrapped to the width, as
// scripts written against the common pb module on LuaJIT expect (-1 into a uint32 gives
// 4294967295, 2.9 gives 2). Strict readers refuse fractions and values outside the range
// instead. Either way NaN, infinities and text that is no number are refused.
#include "lua/pb/FieldType.h"
#include "lua/pb/IntegerText.h"

#include <lua.hpp>

#include <cstdint>

namespace quill::lua::pb {

// The values a kind accepts under the strict rule, and how its bits are narrowed.
struct IntegerRange {
  uint64_t negativeLimit;  // largest magnitude of a negative value
  uint64_t positiveLimit;
  bool wide;        // 64 bits, else 32
  bool signExtend;  // 32-bit values keep their sign in the upper 32 bits, as int32 varints do

  static constexpr IntegerRange Signed32() { return {uint64_t{1} << 31, INT32_MAX, false, true}; }
  static constexpr IntegerRange Signed64() { return {uint64_t{1} << 63, INT64_MAX, true, true}; }
  static constexpr IntegerRange Unsigned32() { return {0, UINT32_MAX, false, false}; }
  static constexpr IntegerRange Unsigned64() { return {0, UINT64_MAX, true, false}; }
  // Raw wire values of pb.pack: either the signed or the unsigned reading.
  static constexpr IntegerRange Raw32() { return {uint64_t{1} << 31, UINT32_MAX, false, false}; }
  static constexpr IntegerRange Raw64() { return {uint64_t{1} << 63, UINT64_MAX, true, false}; }
};

class LuaIntegers {
 public:
  LuaIntegers(lua_State* L, bool strict) : L_(L), strict_(strict) {}

  // The value's bits narrowed to the range's width; throws CodecError naming the kind.
  uint64_t Read(int index, int luaType, FieldType kind, IntegerRange range) const {
    if (luaType == LUA_TNUMBER) {
      const double number = lua_tonumber(L_, index);
      // Exact integers within int64 and the range are the common case.
      if (number >= -9223372036854775808.0 && number < 9223372036854775808.0) {
        const auto v = static_cast<int64_t>(number);
        if (static_cast<double>(v) == number &&
            (v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) <= range.negativeLimit
                   : static_cast<uint64_t>(v) <= range.positiveLimit))
          return Narrow(static_cast<uint64_t>(v), range);
      }
    }
    return ReadSlow(index, kind, range);
  }

  static uint64_t Narrow(uint64_t bits, IntegerRange range) {
    if (range.wide) return bits;
    const uint64_t low = bits & 0xffffffffu;
    return range.signExtend ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low)))
                            : low;
  }

 private:
  uint64_t ReadSlow(int index, FieldType kind, IntegerRange range) const;
  IntegerValue Value(int index, FieldType kind) const;
  IntegerValue FromNumber(double number) const;

  lua_State* L_;
  bool strict_;
};

}  // namespace quill::lua::pb
