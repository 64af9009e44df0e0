#include "engine/scene/Object.h"

#include "engine/runtime/World.h"

namespace quill::engine {
namespace {
// Main thread only, as every World is.
std::size_t g_liveObjects = 0;
}  // namespace

// The table is remembered: an object may end while another World is current.
Object::Object() : table_(&World::Current().objects()), id_(table_->Add(this)) {
  ++g_liveObjects;
}

Object::~Object() {
  table_->Remove(id_);
  --g_liveObjects;
}

Object* Object::Find(ObjectId id) noexcept {
  World* world = World::CurrentOrNull();
  return world ? world->objects().Find(id) : nullptr;
}

std::size_t Object::LiveCount() noexcept {
  return g_liveObjects;
}

}  // namespace quill::engine
