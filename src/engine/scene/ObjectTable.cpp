/*
 * Gives objects their ids and retires them. A removed slot gets its next generation at once and
 * then joins the free list, so the old id stops matching before the slot is reused.
 */
#include "engine/scene/ObjectTable.h"

#include <atomic>

namespace quill::engine {
namespace {
std::atomic<std::uint32_t> g_tablesMade{0};
}  // namespace

// The first table gets tag 1, the 255th gets 255 and the 256th gets 1 again.
ObjectTable::ObjectTable() : tag_(g_tablesMade.fetch_add(1) % 255 + 1) {}

ObjectId ObjectTable::Add(Object* object) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(Slot{nullptr, FirstGeneration()});
  }
  Slot& slot = slots_[index];
  slot.object = object;
  ++live_;
  return (static_cast<ObjectId>(slot.generation) << 32) | index;
}

void ObjectTable::Remove(ObjectId id) noexcept {
  const auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
  if (index >= slots_.size()) return;
  Slot& slot = slots_[index];
  slot.object = nullptr;
  // The count above the tag byte wraps back to 1, never to a generation of 0 (id 0).
  slot.generation += 1u << 8;
  if ((slot.generation >> 8) == 0) slot.generation = FirstGeneration();
  free_.push_back(index);
  --live_;
}

}  // namespace quill::engine
