// The keyboard as scripts read it: Input.GetKeyDown(KeyCode.A) or Input.GetKeyDown("a").
#include <string>

#include "engine/input/Input.h"
#include "lua/Bind.h"

namespace quill::ui {

namespace {

// Turns a key name into its code. The function argument serves the error text alone, which then
// begins with the call the script made, such as "Input.GetKeyDown: unknown key".
engine::KeyCode KeyByName(const std::string& name, const char* function) {
  auto key = engine::KeyCodes::FromName(name);
  // A name can fail in two ways: it is not found, or it resolves to kNone, which stands for no
  // key.
  if (!key || *key == engine::KeyCode::kNone)
    throw lua::ArgumentError(std::string("Input.") + function + ": unknown key \"" + name +
                             "\"; accepted: " + engine::KeyCodes::kAccepted +
                             ", or a KeyCode number");
  return *key;
}

// Checks the number first, since the cast below would accept any int.
engine::KeyCode KeyByCode(int code, const char* function) {
  if (!engine::KeyCodes::IsKnown(code))
    throw lua::ArgumentError(std::string("Input.") + function + ": " + std::to_string(code) +
                             " is no key; accepted: a KeyCode number or a key name (" +
                             engine::KeyCodes::kAccepted + ")");
  return static_cast<engine::KeyCode>(code);
}

// Builds the number and the name form of one key test. The Input method is a template argument, so
// the lambdas capture only the function name, and Instance() is looked up on each call.
template <bool (engine::Input::*Test)(engine::KeyCode) const>
auto Both(const char* function) {
  return std::make_pair(
      [function](int code) { return (engine::Input::Instance().*Test)(KeyByCode(code, function)); },
      [function](const std::string& name) {
        return (engine::Input::Instance().*Test)(KeyByName(name, function));
      });
}

}  // namespace

QUILL_LUA_BINDINGS(Input) {
  using engine::KeyCode;
  // Each string has to match the name registered below, or errors would point scripts to the wrong
  // function.
  auto held = Both<&engine::Input::GetKey>("GetKey");
  auto down = Both<&engine::Input::GetKeyDown>("GetKeyDown");
  auto up = Both<&engine::Input::GetKeyUp>("GetKeyUp");
  m.StaticClass("Input")
      .Doc("the keyboard in this frame (desktop window keys, the runner's key and hold steps)")
      .Function("GetKey", held.first, held.second)
      .Doc("whether the key (a KeyCode or a name such as \"a\" or \"Space\") is held")
      .Function("GetKeyDown", down.first, down.second)
      .Doc("whether the key went down in this frame")
      .Function("GetKeyUp", up.first, up.second)
      .Doc("whether the key went up in this frame")
      .Property("anyKey", [] { return engine::Input::Instance().anyKey(); })
      .Doc("whether any key is held")
      .Property("anyKeyDown", [] { return engine::Input::Instance().anyKeyDown(); })
      .Doc("whether any key went down in this frame");
  auto keys = m.StaticClass("KeyCode");
  keys.Doc("the numbers of the keys Input reads");
  auto key = [&keys](const std::string& name, int code) {
    keys.Constant(name, code).Doc("the key " + name);
  };
  // The name is upper case but the value is the lower-case character code: KeyCode.A is 97.
  for (char c = 'a'; c <= 'z'; ++c) key(std::string(1, static_cast<char>(c - 'a' + 'A')), c);
  // The prefix is needed because a Lua field written after a dot cannot start with a digit;
  // KeyCode.Alpha0 is 48.
  for (char c = '0'; c <= '9'; ++c) key(std::string("Alpha") + c, c);
  // This counts on the function keys being consecutive in the enum: F1 adds 0 to kF1 and F12 adds
  // 11.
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

}  // namespace quill::ui
