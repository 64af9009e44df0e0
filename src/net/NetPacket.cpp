#include "net/NetPacket.h"

#include "base/FilesLog.h"

namespace quill::net {

std::vector<std::uint8_t> NetPacket::Serialize() const {
  ByteBuffer buffer;
  Serialize(buffer);
  return buffer.ToBytes();
}

void NetPacket::Deserialize(std::span<const std::uint8_t> bytes) {
  ByteBuffer buffer(bytes);
  Deserialize(buffer);
}

std::unordered_map<std::type_index, int>& NetPacket::SizeCache() {
  // Record layouts are fixed at compile time, so their sizes are the same for every host
  // context and may be shared by the whole process.
  static std::unordered_map<std::type_index, int> cache;
  return cache;
}

std::optional<int> NetPacket::CachedPacketSize(std::type_index type) {
  const auto& cache = SizeCache();
  auto it = cache.find(type);
  if (it == cache.end()) return std::nullopt;
  return it->second;
}

namespace packet_detail {

void LogError(const std::string& text) {
  base::FilesLog::Error(text);
}

}  // namespace packet_detail
}  // namespace quill::net
