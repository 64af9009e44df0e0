// IPInfo, one address of a socket group's pool, as scripts read it.
#include "lua/Bind.h"
#include "sockets/IPInfo.h"

namespace quill::sockets {

QUILL_LUA_BINDINGS(Sockets) {
  m.Class<IPInfo>("IPInfo")
      .Doc("one address of a socket group's pool")
      .Property("index", &IPInfo::index)
      .Doc("its position in the pool when it was added")
      .Property("ip", &IPInfo::ip)
      .Doc("host name or address")
      .Property("port", &IPInfo::port)
      .Doc("port as decimal text")
      .Property("ipUsed", &IPInfo::ipUsed)
      .Doc("whether a connection holds this address now");
}

}  // namespace quill::sockets
