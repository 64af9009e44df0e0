/*
 * Holds the varint loop behind the inline fast path, and the skipping of unwanted values, which
 * walks nested groups by calling itself.
 */
#include "lua/pb/WireReader.h"

namespace quill::lua::pb {

bool WireReader::ReadVarintSlow(uint64_t& out) {
  uint64_t value = 0;
  // Works on a copy, so that a failed read leaves pos_ alone.
  const char* p = pos_;
  for (int shift = 0; shift < 70; shift += 7) {
    if (p >= end_) return false;
    const auto byte = static_cast<uint8_t>(*p++);
    // The lowest seven bits come first: AC 02 is 0x2C + (2 << 7) = 300. In the tenth byte, at
    // shift 63, just the lowest bit fits.
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) {
      out = value;
      pos_ = p;
      return true;
    }
  }
  return false;
}

bool WireReader::SkipValue(int wireType, uint32_t fieldNumber, int maxDepth) {
  switch (wireType) {
    case static_cast<int>(WireType::Varint): {
      uint64_t ignored = 0;
      return ReadVarint(ignored);
    }
    case static_cast<int>(WireType::Fixed64):
      if (Remaining() < 8) return false;
      pos_ += 8;
      return true;
    case static_cast<int>(WireType::Fixed32):
      if (Remaining() < 4) return false;
      pos_ += 4;
      return true;
    case static_cast<int>(WireType::LengthDelimited): {
      std::string_view ignored;
      return ReadLengthDelimited(ignored);
    }
    case static_cast<int>(WireType::StartGroup): {
      // Bounds the recursion: with maxDepth 1 a group passes, but one nested inside it fails.
      if (maxDepth <= 0) return false;
      while (true) {
        uint64_t tag = 0;
        if (!ReadVarint(tag) || tag > UINT32_MAX) return false;
        const int innerWire = static_cast<int>(tag & 7);
        const auto innerNumber = static_cast<uint32_t>(tag >> 3);
        if (innerNumber == 0) return false;
        // Tag 28 is field 3 with wire type 4, so it ends a group of field 3 and makes the skip of
        // another group fail.
        if (innerWire == static_cast<int>(WireType::EndGroup)) return innerNumber == fieldNumber;
        if (!SkipValue(innerWire, innerNumber, maxDepth - 1)) return false;
      }
    }
    default:
      return false;  // a stray end-group or the unused wire types 6 and 7
  }
}

}  // namespace quill::lua::pb
