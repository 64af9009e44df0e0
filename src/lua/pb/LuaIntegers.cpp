/*
 * Reads a Lua number, string or cdata as an integer for a given field kind. Value and FromNumber
 * reduce the input to a sign and a 64-bit magnitude, and ReadSlow checks that against the range
 * and narrows it. In strict mode inexact or out-of-range input throws; otherwise it is truncated
 * or wrapped.
 */
#include "lua/pb/LuaIntegers.h"

#include "lua/pb/CodecError.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quill::lua::pb {

namespace {

constexpr int kLuaCdata = 10;  // LuaJIT's type tag for FFI data
// The smallest positive double too large for uint64_t.
constexpr double kTwoTo64 = 18446744073709551616.0;

const char* LuaTypeName(lua_State* L, int index) {
  return lua_type(L, index) == kLuaCdata ? "cdata" : lua_typename(L, lua_type(L, index));
}

}  // namespace

uint64_t LuaIntegers::ReadSlow(int index, FieldType kind, IntegerRange range) const {
  const IntegerValue v = Value(index, kind);
  // Each sign has its own limit because two's complement reaches one further below zero.
  if (strict_ && v.magnitude > (v.negative ? range.negativeLimit : range.positiveLimit)) {
    const std::string text = FormatIntegerText(v, false).substr(1);
    throw CodecError(text + " is out of range for " + std::string(FieldTypeName(kind)));
  }
  // Unsigned negation gives the two's complement pattern: -5 becomes 2^64 - 5.
  return Narrow(v.negative ? uint64_t{0} - v.magnitude : v.magnitude, range);
}

IntegerValue LuaIntegers::Value(int index, FieldType kind) const {
  IntegerValue result;
  switch (lua_type(L_, index)) {
    case LUA_TNUMBER:
      return FromNumber(lua_tonumber(L_, index));
    case LUA_TSTRING: {
      size_t size = 0;
      const char* text = lua_tolstring(L_, index, &size);
      // Tried before strtod to keep every digit; 9007199254740993 would lose its last one as a
      // double.
      if (ParseIntegerText({text, size}, result)) return result;
      char* end = nullptr;
      const double parsed = std::strtod(text, &end);
      if (size > 0 && end == text + size) return FromNumber(parsed);
      throw CodecError("'" + std::string(text, size) + "' is not an integer");
    }
    case kLuaCdata: {
      // int64_t and uint64_t boxes print as "-12LL" and "12ULL".
      if (luaL_callmeta(L_, index, "__tostring") && lua_type(L_, -1) == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(L_, -1, &size);
        // Must come before the pop, as text points into the string on the stack.
        const bool ok = ParseIntegerText({text, size}, result);
        lua_pop(L_, 1);
        if (ok) return result;
      }
      throw CodecError("cdata for " + std::string(FieldTypeName(kind)) +
                       " field is not a 64-bit integer");
    }
    default:
      throw CodecError("number expected for " + std::string(FieldTypeName(kind)) + " field, got " +
                       LuaTypeName(L_, index));
  }
}

IntegerValue LuaIntegers::FromNumber(double number) const {
  if (!std::isfinite(number)) throw CodecError("number has no integer representation");
  if (strict_) {
    if (number != std::trunc(number)) throw CodecError("number has no integer representation");
    if (std::fabs(number) >= kTwoTo64) throw CodecError("number out of range");
  }
  // Whole doubles beyond 2^64 are exact, so the remainder is exact too.
  const double magnitude = std::fmod(std::trunc(std::fabs(number)), kTwoTo64);
  return {number < 0, static_cast<uint64_t>(magnitude)};
}

}  // namespace quill::lua::pb
