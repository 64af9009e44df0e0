#pragma once
// The shared ByteBufferMgr that scripts can reach; it has no operations of its own and is
// kept so that scripts naming it keep working.

#include "engine/runtime/Singletion.h"

namespace quill::net {

class ByteBufferMgr : public engine::Singletion<ByteBufferMgr> {};

}  // namespace quill::net
