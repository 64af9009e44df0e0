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
      .Constructor<>()
      .Factory([](const std::string& bytes) {
        return std::make_shared<ByteBuffer>(std::string_view(bytes));
      })
      .Method(
          "Write",
          [](ByteBuffer& b, const lua::Value& value, const std::string& type) {
            b.Write(Boxed(value), type);
          },
          [](ByteBuffer& b, const std::string& text) { b.WriteString(text); })
      .Method("WriteBool", &ByteBuffer::WriteBool)
      .Method("WriteByte", &ByteBuffer::WriteByte)
      .Method("WriteShort", &ByteBuffer::WriteShort)
      .Method("WriteUShort", &ByteBuffer::WriteUShort)
      .Method("WriteChar",
              [](ByteBuffer& b, int unit) { b.WriteChar(static_cast<char16_t>(unit)); })
      .Method("WriteInt", &ByteBuffer::WriteInt)
      .Method("WriteUInt", &ByteBuffer::WriteUInt)
      .Method("WriteFloat", &ByteBuffer::WriteFloat)
      .Method("WriteLong", &ByteBuffer::WriteLong)
      .Method("WriteULong", &ByteBuffer::WriteULong)
      .Method("WriteDouble", &ByteBuffer::WriteDouble)
      .Method("WriteBytes", [](ByteBuffer& b,
                               const std::string& bytes) { b.WriteBytes(std::string_view(bytes)); })
      .Method("WriteInts",
              [](ByteBuffer& b, const std::vector<std::int32_t>& v) { b.WriteInts(v); })
      .Method("WriteLongs",
              [](ByteBuffer& b, const std::vector<std::int64_t>& v) { b.WriteLongs(v); })
      .Method("WriteChars",
              [](ByteBuffer& b, const std::vector<int>& units) {
                for (int u : units) b.WriteChar(static_cast<char16_t>(u));
              })
      .Method(
          "WriteString",
          [](ByteBuffer& b, const std::string& text, int length) { b.WriteString(text, length); },
          [](ByteBuffer& b, const std::string& text) { b.WriteString(text); })
      .Method("ReadByte", &ByteBuffer::ReadByte)
      .Method("ReadBoolean", &ByteBuffer::ReadBoolean)
      .Method("ReadShort", &ByteBuffer::ReadShort)
      .Method("ReadUShort", &ByteBuffer::ReadUShort)
      .Method("ReadChar", [](ByteBuffer& b) { return static_cast<int>(b.ReadChar()); })
      .Method("ReadInt", &ByteBuffer::ReadInt)
      .Method("ReadUInt", &ByteBuffer::ReadUInt)
      .Method("ReadFloat", &ByteBuffer::ReadFloat)
      .Method("ReadLong", &ByteBuffer::ReadLong)
      .Method("ReadULong", &ByteBuffer::ReadULong)
      .Method("ReadDouble", &ByteBuffer::ReadDouble)
      .Method(
          "ReadBytes", [](ByteBuffer& b, int size) { return Text(b.ReadBytes(size)); },
          [](ByteBuffer& b) { return Text(b.ReadBytes()); })
      .Method("ReadChars", [](ByteBuffer& b, int length) { return Units(b.ReadChars(length)); })
      .Method("ReadInts", [](ByteBuffer& b, int length) { return b.ReadInts(length); })
      .Method("ReadLongs", [](ByteBuffer& b, int length) { return b.ReadLongs(length); })
      .Method(
          "ReadString", [](ByteBuffer& b, int length) { return b.ReadString(length); },
          [](ByteBuffer& b) { return b.ReadString(); })
      .Method("ToBytes", [](ByteBuffer& b) { return Text(b.ToBytes()); })
      .Property("Length", [](ByteBuffer& b) { return static_cast<double>(b.Length()); })
      .Property("Position", [](ByteBuffer& b) { return static_cast<double>(b.Position()); });
  m.Class<ByteBufferMgr>("ByteBufferMgr").StaticProperty("Instance", [] {
    return &ByteBufferMgr::Instance();
  });
}

}  // namespace quill
