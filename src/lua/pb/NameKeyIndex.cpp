#include "lua/pb/NameKeyIndex.h"

namespace quill::lua::pb {

void NameKeyIndex::Begin(size_t count) {
  size_t size = 8;
  while (size < count * 2) size *= 2;  // at most half full: probes stay short
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  ready_ = false;
}

void NameKeyIndex::Add(const void* key, int index) {
  for (size_t i = Hash(key);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.key == key) return;  // the first of equal names wins, as in the name lookups
    if (slot.key == nullptr) {
      slot = {key, index};
      return;
    }
  }
}

}  // namespace quill::lua::pb
