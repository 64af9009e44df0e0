// GameUtils.NewHttpRequest as scripts reach it.
#include "lua/Bind.h"
#include "transport/ScriptHttpRequests.h"

namespace quill {

QUILL_LUA_BINDINGS(GameUtilsHttp) {
  m.StaticClass("GameUtils")
      // NewHttpRequest(url, finishCall): an HTTPRequest (GET) for url, not yet sent;
      // finishCall(status, body, error) is called once when it ends.
      .Function("NewHttpRequest", [](const std::string& url, transport::ScriptFinishCall call) {
        return transport::ScriptHttpRequests::Instance().Make(url, std::move(call));
      });
}

}  // namespace quill
