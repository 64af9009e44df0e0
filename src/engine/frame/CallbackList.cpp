/*
 * Keeps each member's index in the component itself, with -1 for absent, so entries_[slot] and the
 * stored slot must change together.
 */
#include "engine/frame/CallbackList.h"

#include "engine/scene/Component.h"

namespace quill::engine {

void CallbackList::Add(Component& component) {
  std::int32_t& slot = component.slots_[slot_];
  // Joining twice has no effect, so a component gets one entry per list.
  if (slot >= 0) return;
  slot = static_cast<std::int32_t>(entries_.size());
  entries_.push_back(&component);
}

void CallbackList::Remove(Component& component) {
  std::int32_t& slot = component.slots_[slot_];
  if (slot < 0) return;
  entries_[static_cast<std::size_t>(slot)] = nullptr;
  slot = -1;
  ++holes_;
}

bool CallbackList::Contains(const Component& component) const {
  return component.slots_[slot_] >= 0;
}

void CallbackList::Compact() {
  if (holes_ == 0) return;
  std::size_t kept = 0;
  for (Component* c : entries_) {
    if (!c) continue;
    c->slots_[slot_] = static_cast<std::int32_t>(kept);
    // Safe in place, as kept never passes the entry being read: [A, null, C] becomes [A, C] and
    // C's slot goes from 2 to 1.
    entries_[kept++] = c;
  }
  entries_.resize(kept);
  holes_ = 0;
}

void CallbackList::Clear() {
  for (Component* c : entries_) {
    if (c) c->slots_[slot_] = -1;
  }
  entries_.clear();
  holes_ = 0;
}

}  // namespace quill::engine
