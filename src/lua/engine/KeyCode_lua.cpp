// KeyCode, the numbers of the keys Input reads: letters, digits, F1 to F12 and the named
// keys.
#include <string>

#include "engine/input/KeyCode.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::KeyCode;
  auto keys = m.StaticClass("KeyCode");
  keys.Doc("the numbers of the keys Input reads");
  // Takes keys by reference, which is fine because the helper is used only within this function.
  auto key = [&keys](const std::string& name, int code) {
    keys.Constant(name, code).Doc("the key " + name);
  };
  // The name is upper case but the code is the lower-case character: KeyCode.A is 97, the code of
  // 'a'.
  for (char c = 'a'; c <= 'z'; ++c) key(std::string(1, static_cast<char>(c - 'a' + 'A')), c);
  // Digits get a prefix because a bare digit is no Lua identifier: KeyCode.Alpha0 is 48.
  for (char c = '0'; c <= '9'; ++c) key(std::string("Alpha") + c, c);
  // Relies on the function keys having consecutive codes: F5 is kF1 + 4.
  for (int f = 1; f <= 12; ++f)
    key("F" + std::to_string(f), static_cast<int>(KeyCode::kF1) + f - 1);
  for (KeyCode k :
       {KeyCode::kBackspace, KeyCode::kTab, KeyCode::kReturn, KeyCode::kEscape, KeyCode::kSpace,
        KeyCode::kDelete, KeyCode::kUpArrow, KeyCode::kDownArrow, KeyCode::kRightArrow,
        KeyCode::kLeftArrow, KeyCode::kRightShift, KeyCode::kLeftShift, KeyCode::kRightControl,
        KeyCode::kLeftControl, KeyCode::kRightAlt, KeyCode::kLeftAlt}) {
    key(engine::KeyCodes::Name(k), static_cast<int>(k));
  }
}

}  // namespace quill::lua
