// GameUtils.NewHttpRequest as scripts reach it.
#include "lua/Bind.h"
#include "transport/ScriptHttpRequests.h"

namespace quill::util {

// Adds NewHttpRequest under the same GameUtils name that the formatting functions use, so scripts
// see one class.
QUILL_LUA_BINDINGS(GameUtilsHttp) {
  m.StaticClass("GameUtils")
      .Function("NewHttpRequest",
                [](const std::string& url, transport::ScriptFinishCall call) {
                  // The callback is moved on to Make; call must not be used afterwards.
                  return transport::ScriptHttpRequests::Instance().Make(url, std::move(call));
                })
      .Doc(
          "an HTTPRequest (GET) for url, not yet sent; finishCall(status, body, error) is "
          "called once when it ends (status 0 and the error text without a response)");
}

}  // namespace quill::util
