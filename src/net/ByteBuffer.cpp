/*
 * Holds the parts of ByteBuffer that are not inline: growth, short reads, counted and array forms,
 * and writing by type name. Writers end in WriteRaw, which calls Grow when storage runs out;
 * fixed-size reads end in ReadRaw, which calls ReadPastEnd when too few bytes are left. Reads with
 * a length pass CheckLength or ReadCount before they allocate. All share position_, which never
 * exceeds length_, so Remaining() cannot wrap.
 */
#include "net/ByteBuffer.h"

#include "base/FilesLog.h"
#include "base/TextEncoding.h"

namespace quill::net {

// Takes the storage size needed, not the extra bytes. Doubling keeps many small writes cheap: with
// 4 bytes stored, a need for 5 gives 8. length_ is left to WriteRaw, and the throw comes before
// anything has changed.
void ByteBuffer::Grow(std::size_t end) {
  if (fixed_)
    throw ByteBufferError(
        "ByteBuffer: cannot write past the end of a buffer made over given bytes");
  data_.resize(std::max(end, data_.size() * 2));
}

// With bytes 34 12 left, ReadInt gets 34 12 00 00, which is 0x1234. The position then equals the
// length, so later reads give only zeros.
std::size_t ByteBuffer::ReadPastEnd(void* out, std::size_t n) {
  const std::size_t real = Remaining();
  if (real > 0) std::memcpy(out, data_.data() + position_, real);
  std::memset(static_cast<std::uint8_t*>(out) + real, 0, n - real);
  position_ += real;
  return real;
}

// No count is written, here or in the next two, so the reader must know how many items to ask for.
void ByteBuffer::WriteInts(std::span<const std::int32_t> values) {
  for (auto v : values) WriteInt(v);
}

void ByteBuffer::WriteLongs(std::span<const std::int64_t> values) {
  for (auto v : values) WriteLong(v);
}

void ByteBuffer::WriteChars(std::u16string_view units) {
  for (auto u : units) WriteChar(u);
}

void ByteBuffer::WriteString(std::string_view utf8) {
  // Checked before the cast, as a larger size would not fit the signed count.
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX))
    throw ByteBufferError("ByteBuffer: text too long to count");
  WriteInt(static_cast<std::int32_t>(utf8.size()));
  WriteBytes(utf8);
}

void ByteBuffer::WriteString(std::string_view utf8, int length) {
  if (length <= 0) return;
  const std::u16string units = base::Utf8ToUtf16(utf8);
  // "ab" with length 4 writes 61 00 62 00 00 00 00 00. Length counts units, so a cut can separate
  // the two halves of a surrogate pair.
  for (int i = 0; i < length; ++i)
    WriteChar(static_cast<std::size_t>(i) < units.size() ? units[i] : u'\0');
}

// Type names must match exactly, including case. nil writes zeros for the numeric types but throws
// for "string"; the integer 5 as "string" writes the count 1 and then the digit.
void ByteBuffer::Write(const BoxedValue& value, std::string_view type) {
  // Every conversion happens before the first byte is written, so a failed one writes nothing.
  if (type == "int") return WriteInt(Boxed::ToInt32(value));
  if (type == "uint" || type == "dword") return WriteUInt(Boxed::ToUInt32(value));
  if (type == "short") return WriteShort(Boxed::ToInt16(value));
  if (type == "ushort" || type == "word") return WriteUShort(Boxed::ToUInt16(value));
  if (type == "long" || type == "longlong") return WriteLong(Boxed::ToInt64(value));
  if (type == "ulong") return WriteULong(Boxed::ToUInt64(value));
  if (type == "float") return WriteFloat(Boxed::ToSingle(value));
  if (type == "double") return WriteDouble(Boxed::ToDouble(value));
  if (type == "byte") return WriteByte(Boxed::ToByte(value));
  if (type == "char") return WriteChar(Boxed::ToChar(value));
  if (type == "bool") return WriteBool(Boxed::ToBoolean(value));
  if (type == "string") return WriteString(Boxed::ToText(value));
  // The value is not converted on this path, so an unknown name does not throw a conversion error.
  base::FilesLog::Error("Write with error:" + std::string(type));
}

void ByteBuffer::CheckLength(int length, std::size_t itemSize, const char* what) const {
  if (length < 0) throw ByteBufferError(std::string("ByteBuffer: negative length for ") + what);
  // In 64 bits: a 32-bit count times an item size of at most 8 cannot overflow.
  const std::uint64_t wanted = static_cast<std::uint64_t>(length) * itemSize;
  // With 10 bytes left the limit is 4106: ReadInts(1026) needs 4104 and passes, ReadInts(1027)
  // needs 4108 and throws.
  if (wanted > Remaining() + kOverrunAllowance)
    throw ByteBufferError(std::string("ByteBuffer: ") + what + "(" + std::to_string(length) +
                          ") needs " + std::to_string(wanted) + " bytes, but only " +
                          std::to_string(Remaining()) + " are left");
}

// The count's own four bytes are consumed even if a check then throws. At the end of the data the
// count reads as 0, giving an empty result.
std::int32_t ByteBuffer::ReadCount(const char* what) {
  const std::int32_t n = ReadInt();
  if (n < 0) throw ByteBufferError(std::string("ByteBuffer: negative count before ") + what);
  if (static_cast<std::size_t>(n) > Remaining())
    throw ByteBufferError(std::string("ByteBuffer: count ") + std::to_string(n) + " before " +
                          what + " exceeds the " + std::to_string(Remaining()) + " bytes left");
  return n;
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes(int size) {
  CheckLength(size, 1, "ReadBytes");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  ReadRaw(out.data(), out.size());
  return out;
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
  return ReadBytes(ReadCount("ReadBytes"));
}

std::u16string ByteBuffer::ReadChars(int length) {
  CheckLength(length, 2, "ReadChars");
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  // Going unit by unit through ReadChar applies the byte order and the zero fill to each one.
  for (auto& u : out) u = ReadChar();
  return out;
}

std::vector<std::int32_t> ByteBuffer::ReadInts(int length) {
  CheckLength(length, 4, "ReadInts");
  std::vector<std::int32_t> out(static_cast<std::size_t>(length));
  for (auto& v : out) v = ReadInt();
  return out;
}

std::vector<std::int64_t> ByteBuffer::ReadLongs(int length) {
  CheckLength(length, 8, "ReadLongs");
  std::vector<std::int64_t> out(static_cast<std::size_t>(length));
  for (auto& v : out) v = ReadLong();
  return out;
}

std::string ByteBuffer::ReadString() {
  const std::int32_t n = ReadCount("ReadString");
  // Reads the storage directly, without ReadRaw's zero fill; this relies on ReadCount having shown
  // that n bytes are left.
  std::string_view bytes(reinterpret_cast<const char*>(data_.data() + position_),
                         static_cast<std::size_t>(n));
  position_ += static_cast<std::size_t>(n);
  return base::SanitizeUtf8(bytes);
}

// Consumes two bytes per unit. Padding from WriteString with a length comes back as zero
// characters at the end of the text.
std::string ByteBuffer::ReadString(int length) {
  return base::Utf16ToUtf8(ReadChars(length));
}

}  // namespace quill::net
