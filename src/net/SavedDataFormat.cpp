#include "net/SavedDataFormat.h"

#include "net/BoxedValue.h"
#include "net/ByteBuffer.h"

namespace quill::net {
namespace {

std::vector<std::uint8_t> BufferBytes(const ByteBuffer& buffer) {
  const auto view = buffer.View();
  return {view.begin(), view.end()};
}

// Runs a ByteBuffer read over saved data, reporting damaged bytes as SavedDataError.
template <class Parse>
auto ParseSaved(std::span<const std::uint8_t> bytes, const char* what, Parse&& parse) {
  if (bytes.size() < 4) throw SavedDataError(std::string(what) + " is too short to hold its count");
  ByteBuffer buffer(bytes);
  try {
    // A SavedDataError thrown inside parse is not a ByteBufferError, so it passes through with its
    // own message.
    return parse(buffer);
  } catch (const ByteBufferError& e) {
    throw SavedDataError(std::string(what) + " is damaged: " + e.what());
  }
}

}  // namespace

std::vector<std::uint8_t> SavedDataFormat::EncodeGameData(const std::vector<std::string>& values) {
  ByteBuffer buffer;
  buffer.Write(BoxedValue(static_cast<std::int64_t>(values.size())), "int");
  for (const auto& value : values) buffer.Write(BoxedValue(value), "string");
  return BufferBytes(buffer);
}

std::vector<std::string> SavedDataFormat::ParseGameData(std::span<const std::uint8_t> bytes) {
  return ParseSaved(bytes, "game data", [](ByteBuffer& buffer) {
    const std::int32_t count = buffer.ReadInt();
    // Every value takes at least its 4-byte count.
    if (count < 0 || static_cast<std::size_t>(count) > buffer.Remaining() / 4)
      throw SavedDataError("game data claims " + std::to_string(count) + " values but holds " +
                           std::to_string(buffer.Remaining()) + " bytes");
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(count) + 1);
    values.push_back(std::to_string(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (buffer.Remaining() < 4)
        throw SavedDataError("game data ends before value " + std::to_string(i + 1));
      values.push_back(buffer.ReadString());
    }
    return values;
  });
}

std::vector<std::uint8_t> SavedDataFormat::EncodeUserData(const std::optional<std::string>& json) {
  ByteBuffer buffer;
  buffer.Write(json ? BoxedValue(*json) : BoxedValue(), "string");
  return BufferBytes(buffer);
}

std::string SavedDataFormat::ParseUserData(std::span<const std::uint8_t> bytes) {
  return ParseSaved(bytes, "user data", [](ByteBuffer& buffer) { return buffer.ReadString(); });
}

}  // namespace quill::net
