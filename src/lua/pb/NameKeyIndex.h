#pragma once
// Finds a message type's field by the address of its interned name string. Lua interns every
// string, and the state's name table keeps the names alive, so a table key that names a field
// is that very string object: one pointer hash instead of hashing and comparing text.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill::lua::pb {

class NameKeyIndex {
 public:
  bool Ready() const { return ready_; }
  void Reset() {
    slots_.clear();
    ready_ = false;
  }
  // Room for count keys; then Add each key, then Finish.
  void Begin(size_t count);
  void Add(const void* key, int index);
  void Finish() { ready_ = true; }

  // The field index of the key, or -1.
  int Find(const void* key) const {
    if (key == nullptr || slots_.empty()) return -1;
    for (size_t i = Hash(key);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.key == key) return slot.field;
      if (slot.key == nullptr) return -1;
    }
  }

 private:
  struct Slot {
    const void* key = nullptr;
    int field = -1;
  };
  size_t Hash(const void* key) const {
    const auto bits = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask_;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  bool ready_ = false;
};

}  // namespace quill::lua::pb
