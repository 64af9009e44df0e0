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

  void Clear() { size_ = 0; }
  size_t Size() const { return size_; }
  std::string_view View() const { return {data_.get(), size_}; }

  void PutVarint(uint64_t value) {
    Ensure(10);
    char* p = data_.get() + size_;
    while (value >= 0x80) {
      *p++ = static_cast<char>((value & 0x7f) | 0x80);
      value >>= 7;
    }
    *p++ = static_cast<char>(value);
    size_ = static_cast<size_t>(p - data_.get());
  }

  void PutTag(uint32_t fieldNumber, WireType wireType) {
    PutVarint((static_cast<uint64_t>(fieldNumber) << 3) | static_cast<uint64_t>(wireType));
  }

  void PutFixed32(uint32_t value) {
    Ensure(4);
    std::memcpy(data_.get() + size_, &value, 4);
    size_ += 4;
  }

  void PutFixed64(uint64_t value) {
    Ensure(8);
    std::memcpy(data_.get() + size_, &value, 8);
    size_ += 8;
  }

  void PutBytes(std::string_view bytes) {
    PutVarint(bytes.size());
    Ensure(bytes.size());
    if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Bytes as they are, without a length.
  void PutRaw(std::string_view bytes) {
    Ensure(bytes.size());
    if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Reserves the length slot of a nested body; pass the result to endLength after the body.
  size_t BeginLength() {
    Ensure(1);
    data_[size_] = 0;
    return size_++;
  }
  void EndLength(size_t mark);
  // Overwrites one byte already written (a length slot).
  void SetByte(size_t at, char byte) { data_[at] = byte; }

  // Gives back the memory of a buffer that grew past the limit for one unusually large message.
  void ShrinkTo(size_t limit) {
    if (capacity_ > limit) {
      data_.reset();
      size_ = capacity_ = 0;
    }
  }

  // Drops everything written after the given size (a body that turned out to be skipped).
  void Truncate(size_t size) { size_ = size; }

 private:
  void Ensure(size_t extra) {
    if (capacity_ - size_ < extra) Grow(extra);
  }
  void Grow(size_t extra);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace quill::lua::pb
