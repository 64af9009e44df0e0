#pragma once
// A frame as a PNG file (RGB, rows from the top as the screen shows them). The file is
// written under a temporary name and renamed, so a failed write leaves no half picture.

#include <string>

#include "engine/runtime/FrameBuffer.h"

namespace quill::render {

struct Screenshot {
  // False with the reason in `error` (a folder that does not exist, no permission, a full
  // disk, an empty frame).
  static bool WritePng(const engine::FrameBuffer& frame, const std::string& path,
                       std::string& error);
};

}  // namespace quill::render
