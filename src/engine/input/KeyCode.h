#pragma once
// Keyboard keys, numbered as the engine's scripts know them (letters and digits by their
// lower-case ASCII code, Space 32, Return 13, arrows 273 to 276, F1 282 ...). Names are
// the enum's without the k: "A", "Alpha1", "Space", "UpArrow", "F1", "LeftShift".

#include <optional>
#include <string>
#include <string_view>

namespace quill::engine {

enum class KeyCode : int {
  kNone = 0,
  kBackspace = 8,
  kTab = 9,
  kReturn = 13,
  kEscape = 27,
  kSpace = 32,
  kAlpha0 = 48,  // .. kAlpha9 = 57
  kA = 97,       // .. kZ = 122
  kDelete = 127,
  kUpArrow = 273,
  kDownArrow = 274,
  kRightArrow = 275,
  kLeftArrow = 276,
  kF1 = 282,  // .. kF12 = 293
  kRightShift = 303,
  kLeftShift = 304,
  kRightControl = 305,
  kLeftControl = 306,
  kRightAlt = 307,
  kLeftAlt = 308,
};

inline constexpr int kMaxKeyCode = 512;

struct KeyCodes {
  // "A", "a", "Alpha1", "1", "Space", "F5", ...: letter case does not matter.
  static std::optional<KeyCode> FromName(std::string_view name);
  static std::string Name(KeyCode key);
  // Whether the number is a key this table knows.
  static bool IsKnown(int code);
  // For messages: what FromName accepts.
  static constexpr const char* kAccepted =
      "a letter A-Z, a digit 0-9 (or Alpha0-Alpha9), Space, Return, Escape, Tab, Backspace, "
      "Delete, UpArrow, DownArrow, LeftArrow, RightArrow, F1-F12, LeftShift, RightShift, "
      "LeftControl, RightControl, LeftAlt, RightAlt";
};

}  // namespace quill::engine
