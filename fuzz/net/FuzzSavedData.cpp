// Saved-data files of any content through the game-data and user-data readers: a clear
// SavedDataError or a result, nothing else.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/SavedDataFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const auto values = quill::net::SavedDataFormat::ParseGameData(bytes);
    if (values.empty()) __builtin_trap();
  } catch (const quill::net::SavedDataError&) {
  }
  try {
    quill::net::SavedDataFormat::ParseUserData(bytes);
  } catch (const quill::net::SavedDataError&) {
  }
  return 0;
}
