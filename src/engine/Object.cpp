#include "engine/Object.h"

#include <vector>

namespace quill::engine {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

// The table of live objects. It mirrors what exists and owns nothing; slots are reused
// with a new generation, so an old id never finds a new object.
struct ObjectTable {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
  std::size_t live = 0;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

}  // namespace

Object::Object() {
  ObjectTable& table = Table();
  std::uint32_t index;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.object = this;
  ++table.live;
  id_ = (static_cast<ObjectId>(slot.generation) << 32) | index;
}

Object::~Object() {
  ObjectTable& table = Table();
  auto index = static_cast<std::uint32_t>(id_ & 0xffffffffu);
  Slot& slot = table.slots[index];
  slot.object = nullptr;
  if (++slot.generation == 0) slot.generation = 1;  // never produce id 0
  table.free.push_back(index);
  --table.live;
}

Object* Object::Find(ObjectId id) noexcept {
  const ObjectTable& table = Table();
  auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
  auto generation = static_cast<std::uint32_t>(id >> 32);
  if (index >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[index];
  return slot.generation == generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() noexcept {
  return Table().live;
}

}  // namespace quill::engine
