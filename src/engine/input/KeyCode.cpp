/*
 * Translates between key codes and their text names. Letters, digits and F1 to F12 are worked out
 * from their consecutive codes; the remaining keys come from one table, which the lookups scan
 * from the front once those ranges have been ruled out.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <cctype>
#include <utility>

namespace quill::engine {

namespace {

// Order matters: Name returns the first entry for a code, so Return and Escape must stay ahead of
// their aliases Enter and Esc.
constexpr std::array<std::pair<KeyCode, std::string_view>, 19> kNamed{{
    {KeyCode::kBackspace, "Backspace"},
    {KeyCode::kTab, "Tab"},
    {KeyCode::kReturn, "Return"},
    {KeyCode::kEscape, "Escape"},
    {KeyCode::kSpace, "Space"},
    {KeyCode::kDelete, "Delete"},
    {KeyCode::kUpArrow, "UpArrow"},
    {KeyCode::kDownArrow, "DownArrow"},
    {KeyCode::kRightArrow, "RightArrow"},
    {KeyCode::kLeftArrow, "LeftArrow"},
    {KeyCode::kRightShift, "RightShift"},
    {KeyCode::kLeftShift, "LeftShift"},
    {KeyCode::kRightControl, "RightControl"},
    {KeyCode::kLeftControl, "LeftControl"},
    {KeyCode::kRightAlt, "RightAlt"},
    {KeyCode::kLeftAlt, "LeftAlt"},
    {KeyCode::kReturn, "Enter"},
    {KeyCode::kEscape, "Esc"},
    {KeyCode::kNone, "None"},
}};

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts for non-ASCII
    // bytes.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<KeyCode> KeyCodes::FromName(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[0])));
    // The lower-cased character is itself the code: "A" gives 97, "7" gives 55.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return static_cast<KeyCode>(c);
  }
  if (name.size() == 6 && SameText(name.substr(0, 5), "alpha") && name[5] >= '0' && name[5] <= '9')
    return static_cast<KeyCode>(name[5]);
  // A lone "F" was taken as a letter above. "F12" builds n = 1, then 12, and gives 282 + 11 = 293;
  // "F13" and "Fx" give nullopt. No table name of this length starts with F, so returning early
  // hides none.
  if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + n - 1);
    return std::nullopt;
  }
  for (const auto& [key, n] : kNamed) {
    if (SameText(n, name)) return key;
  }
  return std::nullopt;
}

std::string KeyCodes::Name(KeyCode key) {
  const int code = static_cast<int>(key);
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
  if (code >= '0' && code <= '9') return "Alpha" + std::string(1, static_cast<char>(code));
  if (code >= static_cast<int>(KeyCode::kF1) && code <= static_cast<int>(KeyCode::kF1) + 11)
    return "F" + std::to_string(code - static_cast<int>(KeyCode::kF1) + 1);
  for (const auto& [k, n] : kNamed) {
    if (k == key) return std::string(n);
  }
  // A code without a name comes out as its decimal number, such as "300".
  return std::to_string(code);
}

bool KeyCodes::IsKnown(int code) {
  if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) return true;
  if (code >= static_cast<int>(KeyCode::kF1) && code <= static_cast<int>(KeyCode::kF1) + 11)
    return true;
  for (const auto& [k, n] : kNamed) {
    // kNone has a name in the table but does not count as a key, so 0 is unknown.
    if (static_cast<int>(k) == code && k != KeyCode::kNone) return true;
  }
  return false;
}

}  // namespace quill::engine
