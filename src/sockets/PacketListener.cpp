/*
 * Wraps a host handler or a Lua function as one callable; the constructor used decides which, and
 * a call tries the host handler first.
 */
#include "sockets/PacketListener.h"

#include "lua/Convert.h"

namespace quill::sockets {

PacketListener::PacketListener(const void* target, const void* operation, Handler handler)
    : target_(target), operation_(operation), handler_(std::move(handler)) {}

PacketListener::PacketListener(lua::Function function) : script_(std::move(function)) {}

void PacketListener::operator()(const std::shared_ptr<net::PacketInfo>& packet) const {
  if (handler_) {
    handler_(packet);
  } else if (script_.Valid()) {
    script_.Call(packet);  // a closed state's function is inert
  }
}

bool PacketListener::operator==(const PacketListener& other) const {
  if (script_.Valid() || other.script_.Valid()) return script_ == other.script_;
  // std::function has no comparison between two handlers, so the two addresses stand for the
  // handler.
  return target_ == other.target_ && operation_ == other.operation_;
}

}  // namespace quill::sockets
