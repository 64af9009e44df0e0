#pragma once
// The shared ByteBufferMgr that scripts can reach; it has no operations of its own and is
// kept so that scripts naming it keep working.

namespace quill {

class ByteBufferMgr {
 public:
  static ByteBufferMgr& Instance();

 private:
  ByteBufferMgr() = default;
};

}  // namespace quill
