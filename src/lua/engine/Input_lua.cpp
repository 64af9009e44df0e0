// The keyboard as scripts read it: Input.GetKeyDown(KeyCode.A) or Input.GetKeyDown("a").
#include <string>

#include "engine/input/Input.h"
#include "lua/Bind.h"

namespace quill::lua {

namespace {

// Turns a script's key name into a code or throws. The function argument only words the message:
// "foo" from GetKeyDown starts it with Input.GetKeyDown: unknown key "foo".
engine::KeyCode KeyByName(const std::string& name, const char* function) {
  auto key = engine::KeyCodes::FromName(name);
  // kNone is refused as well, so a name that maps to no key cannot be polled as if it were one.
  if (!key || *key == engine::KeyCode::kNone)
    throw ArgumentError(std::string("Input.") + function + ": unknown key \"" + name +
                        "\"; accepted: " + engine::KeyCodes::kAccepted + ", or a KeyCode number");
  return *key;
}

engine::KeyCode KeyByCode(int code, const char* function) {
  // The check must come before the cast below, since scripts can pass any integer.
  if (!engine::KeyCodes::IsKnown(code))
    throw ArgumentError(std::string("Input.") + function + ": " + std::to_string(code) +
                        " is no key; accepted: a KeyCode number or a key name (" +
                        engine::KeyCodes::kAccepted + ")");
  return static_cast<engine::KeyCode>(code);
}

// Builds the number and name versions of one key test from a pointer to the Input member. The
// lambdas keep the function pointer itself, not a copy of the text, so it must outlive the
// binding; the string literals passed below do. Input::Instance() is asked on each call, not when
// binding.
template <bool (engine::Input::*Test)(engine::KeyCode) const>
auto Both(const char* function) {
  return std::make_pair(
      [function](int code) { return (engine::Input::Instance().*Test)(KeyByCode(code, function)); },
      [function](const std::string& name) {
        return (engine::Input::Instance().*Test)(KeyByName(name, function));
      });
}

}  // namespace

QUILL_LUA_BINDINGS(Engine) {
  auto held = Both<&engine::Input::GetKey>("GetKey");
  auto down = Both<&engine::Input::GetKeyDown>("GetKeyDown");
  auto up = Both<&engine::Input::GetKeyUp>("GetKeyUp");
  // Each pair goes in as two overloads of one script function, so GetKey accepts a KeyCode number
  // or a key name.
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
}

}  // namespace quill::lua
