#pragma once
// The channel's inbox: packets are queued by the receive event and handed to the scripts by
// the per-frame step, at most ProcOnceCount every fourth frame, so a burst of messages
// cannot stall a frame.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "net/PacketInfo.h"

namespace quill::web {

class WebChannelPump {
 public:
  static constexpr int kProcOnceCount = 10;
  static constexpr int kFramesBetweenPumps = 3;

  // Any thread.
  void Push(net::PacketInfo packet);
  void Clear();
  int Count() const { return count_.load(); }

  // Main thread, once a frame. Returns how many packets were dispatched.
  int Step(const std::function<void(net::PacketInfo&)>& dispatch);

 private:
  bool TryPop(net::PacketInfo& packet);

  mutable std::mutex mutex_;
  std::deque<net::PacketInfo> queue_;  // guarded
  std::atomic<int> count_{0};
  int checkTimes_ = kFramesBetweenPumps;
};

}  // namespace quill::web
