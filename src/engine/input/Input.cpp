#include "engine/input/Input.h"

#include "engine/runtime/World.h"

namespace quill::engine {

std::int64_t Input::FrameOfEvent() {
  World& world = World::Current();
  const std::int64_t frame = world.time().frameCount;
  // Between frames the counter still names the last one.
  return world.loop().inFrame() ? frame : frame + 1;
}

std::int64_t Input::CurrentFrame() {
  return World::Current().time().frameCount;
}

const Input::KeyState* Input::Find(KeyCode key) const {
  const int code = static_cast<int>(key);
  return code > 0 && code < kMaxKeyCode ? &keys_[static_cast<std::size_t>(code)] : nullptr;
}

void Input::PressKey(KeyCode key) {
  const int code = static_cast<int>(key);
  if (code <= 0 || code >= kMaxKeyCode) return;
  KeyState& k = keys_[static_cast<std::size_t>(code)];
  if (k.held) return;  // a repeat of a held key
  k.held = true;
  k.downFrame = FrameOfEvent();
}

void Input::ReleaseKey(KeyCode key) {
  const int code = static_cast<int>(key);
  if (code <= 0 || code >= kMaxKeyCode) return;
  KeyState& k = keys_[static_cast<std::size_t>(code)];
  if (!k.held) return;
  k.held = false;
  k.upFrame = FrameOfEvent();
}

void Input::ReleaseAll() {
  for (std::size_t i = 1; i < keys_.size(); ++i) ReleaseKey(static_cast<KeyCode>(i));
}

bool Input::GetKey(KeyCode key) const {
  const KeyState* k = Find(key);
  if (!k) return false;
  const std::int64_t frame = CurrentFrame();
  // A press waiting for the next frame is not held yet; a key that went up this frame
  // was still held when the frame began only if it went down earlier.
  if (k->held) return k->downFrame <= frame;
  return k->downFrame == frame || (k->upFrame > frame && k->downFrame <= frame);
}

bool Input::GetKeyDown(KeyCode key) const {
  const KeyState* k = Find(key);
  return k && k->downFrame == CurrentFrame();
}

bool Input::GetKeyUp(KeyCode key) const {
  const KeyState* k = Find(key);
  return k && k->upFrame == CurrentFrame();
}

bool Input::anyKey() const {
  for (std::size_t i = 1; i < keys_.size(); ++i) {
    if (GetKey(static_cast<KeyCode>(i))) return true;
  }
  return false;
}

bool Input::anyKeyDown() const {
  const std::int64_t frame = CurrentFrame();
  for (const KeyState& k : keys_) {
    if (k.downFrame == frame) return true;
  }
  return false;
}

}  // namespace quill::engine
