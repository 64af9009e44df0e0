#pragma once
// Reading a rectangle of the screen into an RGB picture. The screen's origin is its lower
// left corner; the frame buffer stores rows from the top, so rows are turned on the way.

#include "engine/runtime/FrameBuffer.h"
#include "util/CapturedImage.h"

namespace quill::util {

// The rectangle with its lower-left corner at (x, y), w x h pixels (sizes cut to whole
// numbers), as 24-bit RGB. Pixels outside the frame buffer read as black. Sizes below 1 or
// above 16384 throw std::invalid_argument.
CapturedImage CaptureFrameBuffer(const engine::FrameBuffer& frame, float x, float y, float w,
                                 float h);

// The same over the frame that the current World's renderer draws into, drawn for the
// occasion when the client is headless; black when nothing draws.
CapturedImage CaptureCurrentScreen(float x, float y, float w, float h);

}  // namespace quill::util
