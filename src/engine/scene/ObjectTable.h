#pragma once
// The live objects of one World, by id. It mirrors what exists and owns nothing; slots
// are reused with a new generation, so an old id never finds a new object.
//
// Every table has a tag of its own (1..255) in the low byte of each generation, so an
// id made in one World finds nothing in another that lives at the same time, even
// where both use the same slot: an id from an outer World looked up while an inner one
// is current reads as gone. (Tags repeat after 255 tables; two Worlds alive together
// that far apart would also need the same slot and generation count to meet.)

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill::engine {

class Object;
// Slot index in the low 32 bits, the slot's generation in the high 32 bits; 0 is "none".
using ObjectId = std::uint64_t;
inline constexpr ObjectId kNoObject = 0;

class ObjectTable {
 public:
  ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  ObjectId Add(Object* object);
  void Remove(ObjectId id) noexcept;
  Object* Find(ObjectId id) const noexcept {
    const auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    const auto generation = static_cast<std::uint32_t>(id >> 32);
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.generation == generation ? slot.object : nullptr;
  }
  std::size_t LiveCount() const noexcept { return live_; }

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
  };
  std::uint32_t FirstGeneration() const noexcept { return (1u << 8) | tag_; }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::uint32_t tag_;
};

}  // namespace quill::engine
