#pragma once
// Bounded reading of protocol-buffer wire data. Every read checks the remaining length and
// reports failure instead of reading past the end; offsets are kept relative to the start of
// the whole input so that error messages can point at the faulty byte.
#include "lua/pb/FieldType.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quill::lua::pb {

class WireReader {
 public:
  WireReader(const char* data, size_t size) : origin_(data), pos_(data), end_(data + size) {}
  WireReader(const char* origin, const char* begin, const char* end)
      : origin_(origin), pos_(begin), end_(end) {}
  explicit WireReader(std::string_view bytes) : WireReader(bytes.data(), bytes.size()) {}

  bool AtEnd() const { return pos_ >= end_; }
  size_t Offset() const { return static_cast<size_t>(pos_ - origin_); }
  size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }

  // Fails on truncation and on varints longer than ten bytes.
  bool ReadVarint(uint64_t& out) {
    if (pos_ < end_ && static_cast<uint8_t>(*pos_) < 0x80) {
      out = static_cast<uint8_t>(*pos_++);
      return true;
    }
    return ReadVarintSlow(out);
  }

  bool ReadFixed32(uint32_t& out) {
    if (Remaining() < 4) return false;
    std::memcpy(&out, pos_, 4);  // the wire is little-endian, as is every host we build for
    pos_ += 4;
    return true;
  }

  bool ReadFixed64(uint64_t& out) {
    if (Remaining() < 8) return false;
    std::memcpy(&out, pos_, 8);
    pos_ += 8;
    return true;
  }

  // A length prefix and that many bytes; fails when the length runs past the end.
  bool ReadLengthDelimited(std::string_view& out) {
    uint64_t length = 0;
    if (!ReadVarint(length) || length > Remaining()) return false;
    out = std::string_view(pos_, static_cast<size_t>(length));
    pos_ += length;
    return true;
  }

  // The next n bytes as they are; fails when fewer are left.
  bool ReadRaw(size_t n, std::string_view& out) {
    if (n > Remaining()) return false;
    out = std::string_view(pos_, n);
    pos_ += n;
    return true;
  }

  // A reader over bytes taken from this input, keeping offsets relative to the same origin.
  WireReader Sub(std::string_view part) const {
    return WireReader(origin_, part.data(), part.data() + part.size());
  }

  // Skips one value of the given wire type whose tag has just been read. Groups are skipped
  // up to their matching end tag, nesting at most maxDepth deep.
  bool SkipValue(int wireType, uint32_t fieldNumber, int maxDepth);

 private:
  bool ReadVarintSlow(uint64_t& out);

  const char* origin_;
  const char* pos_;
  const char* end_;
};

}  // namespace quill::lua::pb
