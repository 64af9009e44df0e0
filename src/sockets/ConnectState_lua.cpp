// ConnectState, the state of one connection unit, as scripts name it.
#include "lua/Bind.h"
#include "sockets/WebClientUnit.h"

namespace quill::sockets {

QUILL_LUA_BINDINGS(Sockets) {
  m.Enum<ConnectState>("ConnectState", {{"None", ConnectState::None},
                                        {"Connecting", ConnectState::Connecting},
                                        {"ConnectSuccess", ConnectState::ConnectSuccess},
                                        {"ConnectFail", ConnectState::ConnectFail},
                                        {"ConnectError", ConnectState::ConnectError}})
      .Doc("the state of one connection unit");
}

}  // namespace quill::sockets
