// Debug, the client log as scripts write to it.
#include "engine/runtime/Log.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  m.StaticClass("Debug")
      .Doc("the client log")
      .Function("Log", [](const std::string& text) { engine::LogInfo(text); })
      .Doc("writes an info line")
      .Function("LogWarning", [](const std::string& text) { engine::LogWarning(text); })
      .Doc("writes a warning line")
      .Function("LogError", [](const std::string& text) { engine::LogError(text); })
      .Doc("writes an error line");
}

}  // namespace quill::lua
