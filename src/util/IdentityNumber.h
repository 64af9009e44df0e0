#pragma once
// The plausibility check of a Chinese resident identity number that log-in and
// real-name screens use before anything is sent to the server: 18 characters
// (GB 11643: region, birth date, sequence, check character) or the first-generation
// 15 digits. Only the province-level region prefix and the calendar date are tested;
// the sequence digits are not.

#include <string_view>

namespace quill::util {

class IdentityNumber {
 public:
  static bool IsPlausible(std::string_view id);

  // The check character ('0'..'9' or 'x') of the first 17 digits.
  static char CheckCharacter(std::string_view first17);

 private:
  static bool Is18Plausible(std::string_view id);
  static bool Is15Plausible(std::string_view id);
  static bool HasKnownRegion(std::string_view id);
};

}  // namespace quill::util
