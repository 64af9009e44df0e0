#pragma once
// The time facts of the current frame. The frame loop writes them; everyone reads them.

#include <cstdint>

namespace quill::engine {

struct Time {
  // Scaled frame time: the last frame's duration (capped by maximumDeltaTime) times
  // timeScale; inside FixedUpdate it reads fixedDeltaTime, as scripts expect.
  double deltaTime = 0;
  // Scaled time since start at the beginning of this frame (fixedTime inside FixedUpdate).
  double time = 0;
  double unscaledDeltaTime = 0;
  double unscaledTime = 0;
  // Real time since the clock started, read at the beginning of the frame.
  double realtimeSinceStartup = 0;
  double fixedDeltaTime = 0.02;
  // Scaled time reached by the fixed steps run so far.
  double fixedTime = 0;
  // A long stall (a debugger, a slow load) counts as at most this much frame time, so
  // the fixed step does not try to catch up with seconds of FixedUpdate calls.
  double maximumDeltaTime = 1.0 / 3.0;
  double timeScale = 1;
  // Frames begun so far: 1 during the first frame.
  std::int64_t frameCount = 0;
  bool inFixedTimeStep = false;
};

}  // namespace quill::engine
