#pragma once
// Where frame time comes from. The frame loop asks once per frame; a ManualClock steps
// exact frame times for tests, a RealClock reads real time and keeps the frame rate.

namespace quill::engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits (if the clock keeps a frame rate) until the next frame may begin and returns
  // the seconds since the previous frame began. targetFrameRate <= 0 means "no cap".
  virtual double BeginFrame(int targetFrameRate) = 0;
  // Seconds since the clock started.
  virtual double Now() const = 0;
};

}  // namespace quill::engine
