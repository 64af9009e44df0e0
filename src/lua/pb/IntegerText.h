#pragma once
// Integers as text, the way 64-bit values travel to and from scripts when a Lua number
// cannot hold them exactly: "#12345678901234567", "#-5", "#0x1F", and the forms LuaJIT's
// tostring gives int64 cdata ("12LL", "12ULL").
#include <cstdint>
#include <string>
#include <string_view>

namespace quill::lua::pb {

struct IntegerValue {
  bool negative = false;
  uint64_t magnitude = 0;
};

// Accepts an optional "#", an optional sign, decimal digits or "0x" and hex digits, and an
// optional LL/ULL suffix. False on anything else or on overflow of 64 bits.
bool ParseIntegerText(std::string_view text, IntegerValue& out);

// "#<decimal>" or "#0x<HEX>", with "-" after the "#" for negative values.
std::string FormatIntegerText(IntegerValue value, bool hex);

}  // namespace quill::lua::pb
