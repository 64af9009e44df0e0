#pragma once
// A binary reader and writer over one in-memory byte stream with a single position that
// reads and writes share. Numbers are little-endian, float/double IEEE 754, a char one
// UTF-16 code unit, a bool one byte. Counted texts are a signed 32-bit byte count followed
// by UTF-8.
//
// An empty buffer grows without limit; a buffer made over given bytes keeps exactly that
// length (it may be overwritten in place, and writing past its end throws).
//
// Reading past the end is not an error: a read gets the bytes that are left and zeros for
// the rest, and the position stays at the end. That covers a short overrun only (a fixed
// record at the end of a short buffer): a read with a count whose items cannot fit in the
// bytes left plus kOverrunAllowance throws, so no read allocates more than that, whatever
// count a packet carries. Counts that come from the data itself (before ReadBytes() and
// ReadString()) must fit in the bytes left exactly.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/BoxedValue.h"

namespace quill::net {

class ByteBufferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::vector<std::uint8_t> bytes)
      : data_(std::move(bytes)), length_(data_.size()), fixed_(true) {}
  explicit ByteBuffer(std::span<const std::uint8_t> bytes)
      : data_(bytes.begin(), bytes.end()), length_(data_.size()), fixed_(true) {}
  explicit ByteBuffer(std::string_view bytes)
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.data()),
              reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()),
        length_(data_.size()),
        fixed_(true) {}

  std::size_t Length() const { return length_; }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return length_ - position_; }
  // The whole content from offset 0, whatever the position.
  std::vector<std::uint8_t> ToBytes() const {
    return {data_.begin(), data_.begin() + Offset(length_)};
  }
  std::span<const std::uint8_t> View() const { return {data_.data(), length_}; }

  // Writers.
  void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
  void WriteByte(std::uint8_t v) { WriteRaw(&v, 1); }
  void WriteShort(std::int16_t v) { WriteLittleEndian(v); }
  void WriteUShort(std::uint16_t v) { WriteLittleEndian(v); }
  void WriteChar(char16_t v) { WriteLittleEndian(static_cast<std::uint16_t>(v)); }
  void WriteInt(std::int32_t v) { WriteLittleEndian(v); }
  void WriteUInt(std::uint32_t v) { WriteLittleEndian(v); }
  void WriteFloat(float v) { WriteLittleEndian(v); }
  void WriteLong(std::int64_t v) { WriteLittleEndian(v); }
  void WriteULong(std::uint64_t v) { WriteLittleEndian(v); }
  void WriteDouble(double v) { WriteLittleEndian(v); }
  // The bytes as they are, no count before them.
  void WriteBytes(std::span<const std::uint8_t> bytes) { WriteRaw(bytes.data(), bytes.size()); }
  void WriteBytes(std::string_view bytes) { WriteRaw(bytes.data(), bytes.size()); }
  void WriteInts(std::span<const std::int32_t> values);
  void WriteLongs(std::span<const std::int64_t> values);
  void WriteChars(std::u16string_view units);
  // The UTF-8 byte count as a signed 32-bit integer, then the UTF-8 bytes.
  void WriteString(std::string_view utf8);
  // Exactly `length` UTF-16 units: the text's first units, then zero units up to `length`.
  // `length` <= 0 writes nothing.
  void WriteString(std::string_view utf8, int length);
  // `value` converted to the type named by `type` ("int", "uint"/"dword", "short",
  // "ushort"/"word", "long"/"longlong", "ulong", "float", "double", "byte", "char", "bool",
  // "string") and written by that type's writer. An unknown name writes nothing and logs
  // "Write with error:" and the name. Conversion failures throw ValueConversionError.
  void Write(const BoxedValue& value, std::string_view type);

  // Overloads by C++ type, for code that serializes typed fields.
  void Write(bool v) { WriteBool(v); }
  void Write(std::uint8_t v) { WriteByte(v); }
  void Write(std::int16_t v) { WriteShort(v); }
  void Write(std::uint16_t v) { WriteUShort(v); }
  void Write(char16_t v) { WriteChar(v); }
  void Write(std::int32_t v) { WriteInt(v); }
  void Write(std::uint32_t v) { WriteUInt(v); }
  void Write(float v) { WriteFloat(v); }
  void Write(std::int64_t v) { WriteLong(v); }
  void Write(std::uint64_t v) { WriteULong(v); }
  void Write(double v) { WriteDouble(v); }
  void Write(std::string_view utf8) { WriteString(utf8); }
  void Write(const char* utf8) { WriteString(utf8); }
  void Write(const std::string& utf8) { WriteString(utf8); }

  // Readers.
  std::uint8_t ReadByte() { return ReadLittleEndian<std::uint8_t>(); }
  bool ReadBoolean() { return ReadByte() != 0; }
  std::int16_t ReadShort() { return ReadLittleEndian<std::int16_t>(); }
  std::uint16_t ReadUShort() { return ReadLittleEndian<std::uint16_t>(); }
  char16_t ReadChar() { return static_cast<char16_t>(ReadLittleEndian<std::uint16_t>()); }
  std::int32_t ReadInt() { return ReadLittleEndian<std::int32_t>(); }
  std::uint32_t ReadUInt() { return ReadLittleEndian<std::uint32_t>(); }
  float ReadFloat() { return ReadLittleEndian<float>(); }
  std::int64_t ReadLong() { return ReadLittleEndian<std::int64_t>(); }
  std::uint64_t ReadULong() { return ReadLittleEndian<std::uint64_t>(); }
  double ReadDouble() { return ReadLittleEndian<double>(); }
  // How far past the end a counted read may reach (zeros) before it is an error.
  static constexpr std::size_t kOverrunAllowance = 4096;

  // Exactly `size` bytes, zeros past the end. A negative size, or one beyond the bytes left
  // plus kOverrunAllowance, throws.
  std::vector<std::uint8_t> ReadBytes(int size);
  // A signed 32-bit count n, then n bytes. A negative n, or one beyond the bytes left, throws.
  std::vector<std::uint8_t> ReadBytes();
  std::u16string ReadChars(int length);
  std::vector<std::int32_t> ReadInts(int length);
  std::vector<std::int64_t> ReadLongs(int length);
  // A signed 32-bit byte count n, then n bytes as UTF-8 (malformed bytes become U+FFFD).
  // A negative n, or one beyond the bytes left, throws.
  std::string ReadString();
  // `length` UTF-16 units, zero units included, as UTF-8; an unpaired surrogate is U+FFFD.
  std::string ReadString(int length);

  template <class T>
  T Read() {
    if constexpr (std::is_same_v<T, bool>)
      return ReadBoolean();
    else if constexpr (std::is_same_v<T, char16_t>)
      return ReadChar();
    else
      return ReadLittleEndian<T>();
  }

 private:
  // Packets are written field by field, so the common cases (room in the storage, all
  // bytes there to read) stay inline and only growth and short reads leave the header.
  // Forced, as the compiler keeps them out of line (a memcpy call of a run-time size) in
  // the larger functions that scripts call through.
  [[gnu::always_inline]] void WriteRaw(const void* bytes, std::size_t n) {
    const std::size_t end = position_ + n;
    if (end > data_.size()) Grow(end);
    if (n > 0) std::memcpy(data_.data() + position_, bytes, n);
    position_ = end;
    length_ = std::max(length_, end);
  }
  // Copies up to n bytes to `out`, zero-fills the rest; returns how many were real.
  [[gnu::always_inline]] std::size_t ReadRaw(void* out, std::size_t n) {
    if (n > Remaining()) return ReadPastEnd(out, n);
    if (n > 0) std::memcpy(out, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  void Grow(std::size_t end);
  std::size_t ReadPastEnd(void* out, std::size_t n);
  static std::ptrdiff_t Offset(std::size_t n) { return static_cast<std::ptrdiff_t>(n); }
  std::int32_t ReadCount(const char* what);
  // Throws unless `length` items of `itemSize` bytes fit in the bytes left plus the allowance.
  void CheckLength(int length, std::size_t itemSize, const char* what) const;

  template <class T>
  void WriteLittleEndian(T v) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    WriteRaw(bytes, sizeof(T));
  }
  template <class T>
  T ReadLittleEndian() {
    std::uint8_t bytes[sizeof(T)];
    ReadRaw(bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }

  // Storage; a growing buffer keeps spare room past length_, a fixed one keeps none.
  std::vector<std::uint8_t> data_;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool fixed_ = false;
};

}  // namespace quill::net
