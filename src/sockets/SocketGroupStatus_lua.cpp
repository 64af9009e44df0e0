// SocketGroupStatus, the state of a socket group, as scripts name it.
#include "lua/Bind.h"
#include "sockets/WebClientGroup.h"

namespace quill::sockets {

QUILL_LUA_BINDINGS(Sockets) {
  m.Enum<SocketGroupStatus>("SocketGroupStatus", {{"WaitForAwake", SocketGroupStatus::WaitForAwake},
                                                  {"StartConnect", SocketGroupStatus::StartConnect},
                                                  {"NormalUse", SocketGroupStatus::NormalUse},
                                                  {"TimeOut", SocketGroupStatus::TimeOut}})
      .Doc("the state of a socket group: idle, connecting, connected, timed out");
}

}  // namespace quill::sockets
