#pragma once
// The channel's inbox: packets are queued by the receive event and handed to the scripts by
// the per-frame step, at most ProcOnceCount every fourth frame, so a burst of messages
// cannot stall a frame.

#include <functional>
#include <utility>

#include "net/FastSafeQueue.h"
#include "net/PacketInfo.h"

namespace quill::web {

class WebChannelPump {
 public:
  static constexpr int kProcOnceCount = 10;
  static constexpr int kFramesBetweenPumps = 3;

  // Any thread.
  void Push(net::PacketInfo packet) { queue_.Enqueue(std::move(packet)); }
  void Clear() { queue_.Clear(); }
  int Count() const { return queue_.Count(); }

  // Main thread, once a frame. Returns how many packets were dispatched.
  int Step(const std::function<void(net::PacketInfo&)>& dispatch);

 private:
  net::FastSafeQueue<net::PacketInfo> queue_;
  int checkTimes_ = kFramesBetweenPumps;
};

}  // namespace quill::web
