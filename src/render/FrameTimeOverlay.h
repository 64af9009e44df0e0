#pragma once
// The figures game teams watch while playing: frames per second (over the last second),
// and of the last frame the update time (everything the frame loop ran), the part of it
// spent in scripts, the draw time and the number of draw calls, and the GPU's time of the
// latest frame it measured, where the driver has timer queries. The runner feeds one
// sample a frame; the renderer draws the lines over the screen.

#include <deque>
#include <string>
#include <vector>

namespace quill::render {

struct FrameSample {
  double frameStart = 0;  // seconds on a steady clock
  double updateSeconds = 0;
  double scriptSeconds = 0;
  double drawSeconds = 0;
  int drawCalls = 0;
  double gpuSeconds = -1;  // unknown: no line for it
};

class FrameTimeOverlay {
 public:
  void Add(const FrameSample& sample);
  double framesPerSecond() const;
  std::vector<std::string> Lines() const;

 private:
  std::deque<double> starts_;
  FrameSample last_;
};

}  // namespace quill::render
