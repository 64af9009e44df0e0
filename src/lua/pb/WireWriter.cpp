/*
 * Supplies the slow paths of the buffer: Grow moves the contents to larger storage, and EndLength
 * fills in the slot left by BeginLength. Nested bodies must be closed innermost first, because
 * widening an inner slot lengthens the outer body.
 */
#include "lua/pb/WireWriter.h"

#include <stdexcept>

namespace quill::lua::pb {

namespace {
int VarintSize(uint64_t value) {
  int size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}
}  // namespace

void WireWriter::Grow(size_t extra) {
  if (extra > SIZE_MAX / 2 - size_) throw std::length_error("encoded message too large");
  size_t capacity = capacity_ == 0 ? 256 : capacity_;
  while (capacity - size_ < extra) capacity *= 2;
  auto bigger = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

void WireWriter::EndLength(size_t mark) {
  const size_t bodyStart = mark + 1;
  const size_t length = size_ - bodyStart;
  if (length < 0x80) {
    data_[mark] = static_cast<char>(length);
    return;
  }
  // A length of 300 needs two bytes, so extra is 1, the body moves up by one and the slot becomes
  // AC 02.
  const int extra = VarintSize(length) - 1;
  Ensure(static_cast<size_t>(extra));
  // Taken after Ensure, which may have replaced the storage.
  char* base = data_.get();
  std::memmove(base + bodyStart + extra, base + bodyStart, length);
  size_ += static_cast<size_t>(extra);
  uint64_t value = length;
  char* p = base + mark;
  while (value >= 0x80) {
    *p++ = static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  *p = static_cast<char>(value);
}

}  // namespace quill::lua::pb
