#pragma once
// The byte layout of the saved-data files the utility library reads and writes: game data
// is its value count as an int, then every value as a counted text; user data is one
// counted text. Encoding never fails; parsing refuses damaged bytes with SavedDataError.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::net {

class SavedDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SavedDataFormat {
 public:
  SavedDataFormat() = delete;

  static std::vector<std::uint8_t> EncodeGameData(const std::vector<std::string>& values);
  // {N in decimal, value 1, ..., value N}; throws SavedDataError when the bytes are shorter
  // than they claim.
  static std::vector<std::string> ParseGameData(std::span<const std::uint8_t> bytes);

  // nil is written as the empty text.
  static std::vector<std::uint8_t> EncodeUserData(const std::optional<std::string>& json);
  static std::string ParseUserData(std::span<const std::uint8_t> bytes);
};
}  // namespace quill::net
