// ByteBuffer and ByteBufferMgr as scripts reach them. Byte arrays cross as Lua strings;
// Write(value, type) takes any script value and converts it by the type name.
#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "net/ByteBufferMgr.h"

namespace quill {
namespace {

BoxedValue Boxed(const lua::Value& value) {
  switch (value.Type()) {
    case LUA_TNIL:
    case LUA_TNONE:
      return std::monostate{};
    case LUA_TBOOLEAN:
      return value.As<bool>();
    case LUA_TNUMBER:
      return value.As<double>();
    case LUA_TSTRING:
      return value.As<std::string>();
    default:
      throw ValueConversionError("Write: a " + value.ToString() +
                                 " cannot be converted to a number or text");
  }
}

std::string Text(const std::vector<std::uint8_t>& b) {
  return {b.begin(), b.end()};
}

std::vector<int> Units(const std::u16string& units) {
  return {units.begin(), units.end()};
}

}  // namespace

// The manager is a process-wide singleton, so scripts may hold it as a plain pointer.
QUILL_LUA_OUTLIVES_STATES(ByteBufferMgr);

QUILL_LUA_BINDINGS(ByteBuffer) {
  m.Class<ByteBuffer>("ByteBuffer")
      .Doc("a little-endian binary reader and writer with one shared position")
      .Constructor<>()
      .Doc("an empty buffer that grows as it is written")
      .Factory([](const std::string& bytes) {
        return std::make_shared<ByteBuffer>(std::string_view(bytes));
      })
      .Doc("a buffer over these bytes (fixed length; reads start at 0)")
      .Method(
          "Write",
          [](ByteBuffer& b, const lua::Value& value, const std::string& type) {
            b.Write(Boxed(value), type);
          },
          [](ByteBuffer& b, const std::string& text) { b.WriteString(text); })
      .Doc("writes the value as the named type (\"int\", \"short\", \"string\", ...), or a text")
      .Method("WriteBool", &ByteBuffer::WriteBool)
      .Doc("one byte, 1 or 0")
      .Method("WriteByte", &ByteBuffer::WriteByte)
      .Doc("an unsigned 8-bit number")
      .Method("WriteShort", &ByteBuffer::WriteShort)
      .Doc("a signed 16-bit number")
      .Method("WriteUShort", &ByteBuffer::WriteUShort)
      .Doc("an unsigned 16-bit number")
      .Method("WriteChar",
              [](ByteBuffer& b, int unit) { b.WriteChar(static_cast<char16_t>(unit)); })
      .Doc("one UTF-16 code unit")
      .Method("WriteInt", &ByteBuffer::WriteInt)
      .Doc("a signed 32-bit number")
      .Method("WriteUInt", &ByteBuffer::WriteUInt)
      .Doc("an unsigned 32-bit number")
      .Method("WriteFloat", &ByteBuffer::WriteFloat)
      .Doc("a 32-bit IEEE float")
      .Method("WriteLong", &ByteBuffer::WriteLong)
      .Doc("a signed 64-bit number")
      .Method("WriteULong", &ByteBuffer::WriteULong)
      .Doc("an unsigned 64-bit number")
      .Method("WriteDouble", &ByteBuffer::WriteDouble)
      .Doc("a 64-bit IEEE float")
      .Method("WriteBytes", [](ByteBuffer& b,
                               const std::string& bytes) { b.WriteBytes(std::string_view(bytes)); })
      .Doc("the bytes as they are, no count before them")
      .Method("WriteInts",
              [](ByteBuffer& b, const std::vector<std::int32_t>& v) { b.WriteInts(v); })
      .Doc("each number of the array as a signed 32-bit number (no holes allowed)")
      .Method("WriteLongs",
              [](ByteBuffer& b, const std::vector<std::int64_t>& v) { b.WriteLongs(v); })
      .Doc("each number of the array as a signed 64-bit number (no holes allowed)")
      .Method("WriteChars",
              [](ByteBuffer& b, const std::vector<int>& units) {
                for (int u : units) b.WriteChar(static_cast<char16_t>(u));
              })
      .Doc("each UTF-16 code unit of the array (no holes allowed)")
      .Method(
          "WriteString",
          [](ByteBuffer& b, const std::string& text, int length) { b.WriteString(text, length); },
          [](ByteBuffer& b, const std::string& text) { b.WriteString(text); })
      .Doc("a 32-bit byte count and the UTF-8 text; with a length, exactly that many UTF-16 units")
      .Method("ReadByte", &ByteBuffer::ReadByte)
      .Doc("an unsigned 8-bit number")
      .Method("ReadBoolean", &ByteBuffer::ReadBoolean)
      .Doc("one byte, true unless 0")
      .Method("ReadShort", &ByteBuffer::ReadShort)
      .Doc("a signed 16-bit number")
      .Method("ReadUShort", &ByteBuffer::ReadUShort)
      .Doc("an unsigned 16-bit number")
      .Method("ReadChar", [](ByteBuffer& b) { return static_cast<int>(b.ReadChar()); })
      .Doc("one UTF-16 code unit")
      .Method("ReadInt", &ByteBuffer::ReadInt)
      .Doc("a signed 32-bit number")
      .Method("ReadUInt", &ByteBuffer::ReadUInt)
      .Doc("an unsigned 32-bit number")
      .Method("ReadFloat", &ByteBuffer::ReadFloat)
      .Doc("a 32-bit IEEE float")
      .Method("ReadLong", &ByteBuffer::ReadLong)
      .Doc("a signed 64-bit number")
      .Method("ReadULong", &ByteBuffer::ReadULong)
      .Doc("an unsigned 64-bit number")
      .Method("ReadDouble", &ByteBuffer::ReadDouble)
      .Doc("a 64-bit IEEE float")
      .Method(
          "ReadBytes", [](ByteBuffer& b, int size) { return Text(b.ReadBytes(size)); },
          [](ByteBuffer& b) { return Text(b.ReadBytes()); })
      .Doc("size bytes as a string; without a size, a 32-bit count and that many bytes")
      .Method("ReadChars", [](ByteBuffer& b, int length) { return Units(b.ReadChars(length)); })
      .Doc("length UTF-16 code units as an array of numbers")
      .Method("ReadInts", [](ByteBuffer& b, int length) { return b.ReadInts(length); })
      .Doc("length signed 32-bit numbers as an array")
      .Method("ReadLongs", [](ByteBuffer& b, int length) { return b.ReadLongs(length); })
      .Doc("length signed 64-bit numbers as an array")
      .Method(
          "ReadString", [](ByteBuffer& b, int length) { return b.ReadString(length); },
          [](ByteBuffer& b) { return b.ReadString(); })
      .Doc("a counted UTF-8 text; with a length, that many UTF-16 units as text")
      .Method("ToBytes", [](ByteBuffer& b) { return Text(b.ToBytes()); })
      .Doc("the whole content as a string, whatever the position")
      .Property("Length", [](ByteBuffer& b) { return static_cast<double>(b.Length()); })
      .Doc("the number of bytes in the buffer")
      .Property("Position", [](ByteBuffer& b) { return static_cast<double>(b.Position()); })
      .Doc("where the next read or write happens");
  m.Class<ByteBufferMgr>("ByteBufferMgr")
      .Doc("kept for scripts that name it; it has no operations of its own")
      .StaticProperty("Instance", [] { return &ByteBufferMgr::Instance(); })
      .Doc("the one ByteBufferMgr");
}

}  // namespace quill
