#pragma once
// A growable output buffer for protocol-buffer wire data. Nested messages are written in
// place: a one-byte length slot is reserved before the body and widened afterwards when the
// body turns out longer than 127 bytes, so no second sizing pass over the data is needed.
#include "lua/pb/FieldType.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace quill::lua::pb {

class WireWriter {
 public:
  WireWriter() = default;
  WireWriter(const WireWriter&) = delete;
  WireWriter& operator=(const WireWriter&) = delete;

  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }

  void putVarint(uint64_t value) {
    ensure(10);
    char* p = data_.get() + size_;
    while (value >= 0x80) {
      *p++ = static_cast<char>((value & 0x7f) | 0x80);
      value >>= 7;
    }
    *p++ = static_cast<char>(value);
    size_ = static_cast<size_t>(p - data_.get());
  }

  void putTag(uint32_t fieldNumber, WireType wireType) {
    putVarint((static_cast<uint64_t>(fieldNumber) << 3) | static_cast<uint64_t>(wireType));
  }

  void putFixed32(uint32_t value) {
    ensure(4);
    std::memcpy(data_.get() + size_, &value, 4);
    size_ += 4;
  }

  void putFixed64(uint64_t value) {
    ensure(8);
    std::memcpy(data_.get() + size_, &value, 8);
    size_ += 8;
  }

  void putBytes(std::string_view bytes) {
    putVarint(bytes.size());
    ensure(bytes.size());
    if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Reserves the length slot of a nested body; pass the result to endLength after the body.
  size_t beginLength() {
    ensure(1);
    data_[size_] = 0;
    return size_++;
  }
  void endLength(size_t mark);

  // Gives back the memory of a buffer that grew past the limit for one unusually large message.
  void shrinkTo(size_t limit) {
    if (capacity_ > limit) {
      data_.reset();
      size_ = capacity_ = 0;
    }
  }

  // Drops everything written after the given size (a body that turned out to be skipped).
  void truncate(size_t size) { size_ = size; }

 private:
  void ensure(size_t extra) {
    if (capacity_ - size_ < extra) grow(extra);
  }
  void grow(size_t extra);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace quill::lua::pb
