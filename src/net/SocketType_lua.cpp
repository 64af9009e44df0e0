// The socket channel numbers as scripts name them (enSocketType.SocketType_Room).
#include "lua/Bind.h"
#include "net/SocketType.h"

namespace quill::net {

QUILL_LUA_BINDINGS(Sockets) {
  m.Enum<enSocketType>("enSocketType", {{"SocketType_Login", SocketType_Login},
                                        {"SocketType_Room", SocketType_Room},
                                        {"SocketType_Horn", SocketType_Horn},
                                        {"SocketType_Bank", SocketType_Bank},
                                        {"SocketType_Task", SocketType_Task},
                                        {"SocketType_Short", SocketType_Short},
                                        {"SocketType_Count", SocketType_Count}})
      .Doc("the socket channels of the game servers; SocketType_Count is their number");
}

}  // namespace quill::net
