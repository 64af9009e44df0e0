#pragma once
// The desktop's clipboard through SDL2, for a client that runs windowed (SDL's video
// subsystem is up). Texts are UTF-8 both ways.

#include "platform/Clipboard.h"

namespace quill::platform {

class SdlClipboard final : public Clipboard {
 public:
  // True when SDL's video subsystem is initialised, so the desktop clipboard is reachable.
  static bool Available();

  void SetText(const std::string& text) override;
  std::string GetText() override;
};

}  // namespace quill::platform
