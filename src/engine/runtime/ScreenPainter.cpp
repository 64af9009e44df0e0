#include "engine/runtime/ScreenPainter.h"

#include "engine/runtime/Log.h"

namespace quill::engine {

const FrameBuffer& ScreenPainter::PaintedFrame() {
  // A capture asked for from inside drawing (an overlay reading the screen) sees the
  // frame as it stands instead of starting a second draw.
  if (paint_ && !painting_) {
    painting_ = true;
    try {
      paint_();
    } catch (const std::exception& e) {
      LogError(std::string("Drawing the screen failed: ") + e.what());
    }
    painting_ = false;
  }
  return World::Current().frameBuffer();
}

}  // namespace quill::engine
