#pragma once
// A listener for the packets of one command (NetPacketCenter.RegisterRequest). Listeners
// are compared, not just called, because UnRegisterRequest removes "an equal one": host
// listeners are equal when they name the same target and operation, script listeners
// when they are the same Lua function.

#include <functional>
#include <memory>

#include "lua/Ref.h"
#include "net/PacketInfo.h"

namespace quill::sockets {

class PacketListener {
 public:
  using Handler = std::function<void(const std::shared_ptr<net::PacketInfo>&)>;

  // `target` and `operation` are any two addresses that identify the listener, for
  // example the listening object and a static tag of the handler.
  PacketListener(const void* target, const void* operation, Handler handler);
  explicit PacketListener(lua::Function function);

  // Throws what the handler throws (lua::ScriptError for a script listener).
  void operator()(const std::shared_ptr<net::PacketInfo>& packet) const;
  bool operator==(const PacketListener& other) const;

 private:
  const void* target_ = nullptr;
  const void* operation_ = nullptr;
  Handler handler_;
  lua::Function script_;
};

}  // namespace quill::sockets
