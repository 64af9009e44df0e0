#pragma once
// Who puts the picture of the current frame into the World's frame buffer. A headless
// client draws nothing by itself: whoever reads the screen's pixels (a screenshot, a
// script's screen capture) asks the painter first, so frames nobody looks at cost nothing.
// The renderer registers itself; without one the frame buffer stays as it is.

#include <functional>

#include "engine/runtime/FrameBuffer.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine {

class ScreenPainter : public Singletion<ScreenPainter> {
 public:
  using Paint = std::function<void()>;

  // Replaces the painter (an empty function removes it).
  void Set(Paint paint) { paint_ = std::move(paint); }
  bool has() const noexcept { return static_cast<bool>(paint_); }

  // Draws the current frame (when a painter is set) and returns the World's frame buffer.
  const FrameBuffer& PaintedFrame();

 private:
  Paint paint_;
  bool painting_ = false;
};

}  // namespace quill::engine
