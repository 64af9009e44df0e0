#include "web/WebChannelPump.h"

namespace quill::web {

void WebChannelPump::Push(net::PacketInfo packet) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(packet));
  count_.store(static_cast<int>(queue_.size()));
}

void WebChannelPump::Clear() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  count_.store(0);
}

bool WebChannelPump::TryPop(net::PacketInfo& packet) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  packet = std::move(queue_.front());
  queue_.pop_front();
  count_.store(static_cast<int>(queue_.size()));
  return true;
}

int WebChannelPump::Step(const std::function<void(net::PacketInfo&)>& dispatch) {
  if (checkTimes_ > 0) {
    --checkTimes_;
    return 0;
  }
  checkTimes_ = kFramesBetweenPumps;
  int dispatched = 0;
  net::PacketInfo packet;
  // Popped one at a time, unlocked while dispatching, so a script that sends or closes from
  // its receive function cannot deadlock on the queue.
  while (dispatched < kProcOnceCount && TryPop(packet)) {
    ++dispatched;
    dispatch(packet);
  }
  return dispatched;
}

}  // namespace quill::web
