#pragma once
// The waits between reconnects of the operator channel after errors: the first reconnect
// is immediate, then 0.5, 1, 2 and 4 seconds, then 5 seconds each, until a connection opens
// (Reset). Without it a server that is down would be hammered in a tight loop.

#include <cstddef>

namespace quill::web {

class ReconnectBackoff {
 public:
  // Seconds to wait before the next attempt, and advances the sequence.
  double NextDelay();
  void Reset() { attempts_ = 0; }
  std::size_t attempts() const { return attempts_; }

 private:
  std::size_t attempts_ = 0;
};

}  // namespace quill::web
