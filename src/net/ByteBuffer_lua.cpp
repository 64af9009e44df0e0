// ByteBuffer and ByteBufferMgr as scripts reach them. Byte arrays cross as Lua strings;
// Write(value, type) takes any script value and converts it by the type name. Packets are
// written and read a field at a time, so every member with plain numbers and texts takes
// the fast path (none of them calls into scripts).
#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "net/ByteBufferMgr.h"

// The manager is a process-wide singleton, so scripts may hold it as a plain pointer.
QUILL_LUA_OUTLIVES_STATES(quill::net::ByteBufferMgr);

namespace quill::net {
namespace {

BoxedValue ToBoxed(const lua::Value& value) {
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

// Built from the whole range, so zero bytes are kept and the string has exactly b.size() bytes.
std::string Text(const std::vector<std::uint8_t>& b) {
  return {b.begin(), b.end()};
}

// Widens each unit to an int from 0 to 65535, so scripts get numbers and not text. A character
// outside the basic plane stays as its two surrogates, the form that WriteChars takes back.
std::vector<int> Units(const std::u16string& units) {
  return {units.begin(), units.end()};
}

}  // namespace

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
            b.Write(ToBoxed(value), type);
          },
          [](ByteBuffer& b, const std::string& text) { b.WriteString(text); })
      .Doc("writes the value as the named type (\"int\", \"short\", \"string\", ...), or a text")
      .FastMethod("WriteBool", lua::Direct<&ByteBuffer::WriteBool>())
      .Doc("one byte, 1 or 0")
      .FastMethod("WriteByte", lua::Direct<&ByteBuffer::WriteByte>())
      .Doc("an unsigned 8-bit number")
      .FastMethod("WriteShort", lua::Direct<&ByteBuffer::WriteShort>())
      .Doc("a signed 16-bit number")
      .FastMethod("WriteUShort", lua::Direct<&ByteBuffer::WriteUShort>())
      .Doc("an unsigned 16-bit number")
      .FastMethod("WriteChar",
                  [](ByteBuffer& b, int unit) { b.WriteChar(static_cast<char16_t>(unit)); })
      .Doc("one UTF-16 code unit")
      .FastMethod("WriteInt", lua::Direct<&ByteBuffer::WriteInt>())
      .Doc("a signed 32-bit number")
      .FastMethod("WriteUInt", lua::Direct<&ByteBuffer::WriteUInt>())
      .Doc("an unsigned 32-bit number")
      .FastMethod("WriteFloat", lua::Direct<&ByteBuffer::WriteFloat>())
      .Doc("a 32-bit IEEE float")
      .FastMethod("WriteLong", lua::Direct<&ByteBuffer::WriteLong>())
      .Doc("a signed 64-bit number")
      .FastMethod("WriteULong", lua::Direct<&ByteBuffer::WriteULong>())
      .Doc("an unsigned 64-bit number")
      .FastMethod("WriteDouble", lua::Direct<&ByteBuffer::WriteDouble>())
      .Doc("a 64-bit IEEE float")
      .FastMethod("WriteBytes", [](ByteBuffer& b, std::string_view bytes) { b.WriteBytes(bytes); })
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
      .FastMethod(
          "WriteString", [](ByteBuffer& b, std::string_view text) { b.WriteString(text); },
          [](ByteBuffer& b, const std::string& text, int length) { b.WriteString(text, length); })
      .Doc("a 32-bit byte count and the UTF-8 text; with a length, exactly that many UTF-16 units")
      .FastMethod("ReadByte", lua::Direct<&ByteBuffer::ReadByte>())
      .Doc("an unsigned 8-bit number")
      .FastMethod("ReadBoolean", lua::Direct<&ByteBuffer::ReadBoolean>())
      .Doc("one byte, true unless 0")
      .FastMethod("ReadShort", lua::Direct<&ByteBuffer::ReadShort>())
      .Doc("a signed 16-bit number")
      .FastMethod("ReadUShort", lua::Direct<&ByteBuffer::ReadUShort>())
      .Doc("an unsigned 16-bit number")
      .FastMethod("ReadChar", [](ByteBuffer& b) { return static_cast<int>(b.ReadChar()); })
      .Doc("one UTF-16 code unit")
      .FastMethod("ReadInt", lua::Direct<&ByteBuffer::ReadInt>())
      .Doc("a signed 32-bit number")
      .FastMethod("ReadUInt", lua::Direct<&ByteBuffer::ReadUInt>())
      .Doc("an unsigned 32-bit number")
      .FastMethod("ReadFloat", lua::Direct<&ByteBuffer::ReadFloat>())
      .Doc("a 32-bit IEEE float")
      .FastMethod("ReadLong", lua::Direct<&ByteBuffer::ReadLong>())
      .Doc("a signed 64-bit number")
      .FastMethod("ReadULong", lua::Direct<&ByteBuffer::ReadULong>())
      .Doc("an unsigned 64-bit number")
      .FastMethod("ReadDouble", lua::Direct<&ByteBuffer::ReadDouble>())
      .Doc("a 64-bit IEEE float")
      .FastMethod(
          "ReadBytes", [](ByteBuffer& b, int size) { return Text(b.ReadBytes(size)); },
          [](ByteBuffer& b) { return Text(b.ReadBytes()); })
      .Doc("size bytes as a string; without a size, a 32-bit count and that many bytes")
      .Method("ReadChars", [](ByteBuffer& b, int length) { return Units(b.ReadChars(length)); })
      .Doc("length UTF-16 code units as an array of numbers")
      .Method("ReadInts", [](ByteBuffer& b, int length) { return b.ReadInts(length); })
      .Doc("length signed 32-bit numbers as an array")
      .Method("ReadLongs", [](ByteBuffer& b, int length) { return b.ReadLongs(length); })
      .Doc("length signed 64-bit numbers as an array")
      .FastMethod(
          "ReadString", [](ByteBuffer& b) { return b.ReadString(); },
          [](ByteBuffer& b, int length) { return b.ReadString(length); })
      .Doc("a counted UTF-8 text; with a length, that many UTF-16 units as text")
      .FastMethod("ToBytes", [](ByteBuffer& b) { return Text(b.ToBytes()); })
      .Doc("the whole content as a string, whatever the position")
      .FastProperty("Length", [](ByteBuffer& b) { return static_cast<double>(b.Length()); })
      .Doc("the number of bytes in the buffer")
      .FastProperty("Position", [](ByteBuffer& b) { return static_cast<double>(b.Position()); })
      .Doc("where the next read or write happens");
  m.Class<ByteBufferMgr>("ByteBufferMgr")
      .Doc("kept for scripts that name it; it has no operations of its own")
      .StaticProperty("Instance", [] { return &ByteBufferMgr::Instance(); })
      .Doc("the one ByteBufferMgr");
}

}  // namespace quill::net
