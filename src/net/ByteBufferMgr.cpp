#include "net/ByteBufferMgr.h"

namespace quill {

ByteBufferMgr& ByteBufferMgr::Instance() {
  // Stateless, so one object for the whole process hides nothing from tests.
  static ByteBufferMgr instance;
  return instance;
}

}  // namespace quill
