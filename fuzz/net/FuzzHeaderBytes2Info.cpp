// Any block of bytes handed to Bytes2Info, then the header laid out again: a header that
// passed the check must come back as the same 14 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/ProtocolHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block(data, data + size);
  quill::net::ProtocolHeader header;
  const auto& keys = quill::net::HeaderKeys::Defaults();
  if (header.Bytes2Info(block, keys)) {
    auto again = header.Info2Bytes(keys);
    for (int i = 0; i < 14; ++i) again[i] ^= keys.key[i];
    // The flag byte is normalised to 0/1; every other byte must match.
    again[11] = block[11];
    if (std::memcmp(again.data(), block.data(), 14) != 0) __builtin_trap();
  }
  return 0;
}
