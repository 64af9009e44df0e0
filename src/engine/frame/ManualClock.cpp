/*
 * Moves simulated time on by one frame; time already added between frames enters only the returned
 * delta.
 */
#include "engine/frame/ManualClock.h"

namespace quill::engine {

double ManualClock::BeginFrame(int /*targetFrameRate*/) {
  now_ += frameSeconds_;
  double delta = frameSeconds_ + pendingExtra_;
  pendingExtra_ = 0;
  return delta;
}

}  // namespace quill::engine
