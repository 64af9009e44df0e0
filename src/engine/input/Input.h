#pragma once
// The keyboard as the frame sees it. A host (the desktop window, the runner's input file,
// a test) reports presses and releases; during a frame, GetKeyDown is true for a key that
// went down in this frame, GetKeyUp for one that went up, and GetKey while it is held
// (including the frame it went down). A key reported between frames counts for the next
// frame, one reported during a frame for that frame. One per World.

#include <array>
#include <cstdint>

#include "engine/input/KeyCode.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine {

class Input : public Singletion<Input> {
 public:
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  // Releases every held key (the window lost focus).
  void ReleaseAll();

  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool anyKey() const;
  bool anyKeyDown() const;

 private:
  struct KeyState {
    bool held = false;
    std::int64_t downFrame = -1;
    std::int64_t upFrame = -1;
  };
  static std::int64_t FrameOfEvent();
  static std::int64_t CurrentFrame();
  const KeyState* Find(KeyCode key) const;

  std::array<KeyState, kMaxKeyCode> keys_{};
};

}  // namespace quill::engine
