/*
 * Turns one sample a frame into lines of text: a frame rate from recent start times, the other
 * figures from the last sample.
 */
#include "render/FrameTimeOverlay.h"

#include <cstdio>

namespace quill::render {

void FrameTimeOverlay::Add(const FrameSample& sample) {
  last_ = sample;
  // At least two starts stay, however old, so slow frames still give a rate: starts 0 and 4 give
  // 0.25.
  starts_.push_back(sample.frameStart);
  while (starts_.size() > 2 && starts_.back() - starts_.front() > 1.0) starts_.pop_front();
}

double FrameTimeOverlay::framesPerSecond() const {
  if (starts_.size() < 2) return 0;
  const double span = starts_.back() - starts_.front();
  // The starts bound one frame fewer than their number: 61 starts over 1.0 s give 60.
  return span > 0 ? static_cast<double>(starts_.size() - 1) / span : 0;
}

std::vector<std::string> FrameTimeOverlay::Lines() const {
  char line[128];
  std::vector<std::string> lines;
  std::snprintf(line, sizeof line, "fps %.1f", framesPerSecond());
  lines.emplace_back(line);
  std::snprintf(line, sizeof line, "update %.2f ms  script %.2f ms", last_.updateSeconds * 1e3,
                last_.scriptSeconds * 1e3);
  lines.emplace_back(line);
  std::snprintf(line, sizeof line, "draw %.2f ms  %d draw calls", last_.drawSeconds * 1e3,
                last_.drawCalls);
  lines.emplace_back(line);
  if (last_.gpuSeconds >= 0) {
    std::snprintf(line, sizeof line, "gpu %.2f ms", last_.gpuSeconds * 1e3);
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace quill::render
