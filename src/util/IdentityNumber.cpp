#include "util/IdentityNumber.h"

#include <array>
#include <string>

#include "util/LocalDateTime.h"

namespace quill::util {
namespace {

// Province-level codes, "x" between two-digit codes, so that a two-digit search can only
// match one whole code.
constexpr std::string_view kRegionCodes =
    "11x22x35x44x53x12x23x36x45x54x13x31x37x46x61x14x32x41x50x62x15x33x42x51x63x21x34x43x52x64x65x7"
    "1x81x82x91";
constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr std::string_view kCheckCharacters = "10x98765432";

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool IdentityNumber::IsPlausible(std::string_view id) {
  if (id.size() == 18) return Is18Plausible(id);
  if (id.size() == 15) return Is15Plausible(id);
  return false;  // also every text with non-ASCII characters of other lengths
}

char IdentityNumber::CheckCharacter(std::string_view first17) {
  int sum = 0;
  for (std::size_t i = 0; i < kWeights.size(); ++i) sum += (first17[i] - '0') * kWeights[i];
  return kCheckCharacters[static_cast<std::size_t>(sum % 11)];
}

bool IdentityNumber::HasKnownRegion(std::string_view id) {
  return kRegionCodes.find(id.substr(0, 2)) != std::string_view::npos;
}

bool IdentityNumber::Is18Plausible(std::string_view id) {
  // Seventeen digits, not starting with 0; only the last place may be a letter, x or X.
  const std::string_view body = id.substr(0, 17);
  if (!AllDigits(body) || body[0] == '0') return false;
  const char last = id[17];
  if (!(last >= '0' && last <= '9') && last != 'x' && last != 'X') return false;
  if (!HasKnownRegion(id)) return false;
  if (!IsCalendarDate(Number(id.substr(6, 4)), Number(id.substr(10, 2)),
                      Number(id.substr(12, 2)))) {
    return false;
  }
  const char lowered = last == 'X' ? 'x' : last;
  return CheckCharacter(body) == lowered;
}

bool IdentityNumber::Is15Plausible(std::string_view id) {
  if (!AllDigits(id) || id[0] == '0') return false;
  if (!HasKnownRegion(id)) return false;
  // First-generation numbers were issued to people born in the 1900s, so "yy" is 19yy
  // (which also decides whether 29 February of "00" is a real day: 1900 was no leap year).
  return IsCalendarDate(1900 + Number(id.substr(6, 2)), Number(id.substr(8, 2)),
                        Number(id.substr(10, 2)));
}

}  // namespace quill::util
