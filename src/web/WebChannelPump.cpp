#include "web/WebChannelPump.h"

namespace quill::web {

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
  while (dispatched < kProcOnceCount && queue_.TryDequeue(packet)) {
    ++dispatched;
    dispatch(packet);
  }
  return dispatched;
}

}  // namespace quill::web
