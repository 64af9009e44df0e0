// ByteBufferMgr as scripts reach it: kept for scripts that name it.
#include "lua/Bind.h"
#include "net/ByteBufferMgr.h"

// The manager is a process-wide singleton, so scripts may hold it as a plain pointer.
QUILL_LUA_OUTLIVES_STATES(quill::net::ByteBufferMgr);

namespace quill::net {

QUILL_LUA_BINDINGS(ByteBuffer) {
  m.Class<ByteBufferMgr>("ByteBufferMgr")
      .Doc("kept for scripts that name it; it has no operations of its own")
      .StaticProperty("Instance", [] { return &ByteBufferMgr::Instance(); })
      .Doc("the one ByteBufferMgr");
}

}  // namespace quill::net
