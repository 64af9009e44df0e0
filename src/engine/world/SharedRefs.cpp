/*
 * Two maps mirror each other: key to weak reference and kind, and address to key. Saving a shared
 * value goes through KeyOf and reading it back through FindOf, while Prune drops entries whose
 * value has died.
 */
#include "engine/world/SharedRefs.h"

namespace quill::engine {

std::string SharedRefs::KeyOf(const std::shared_ptr<void>& value, std::string_view kind) {
  if (!value) return {};
  if (auto it = byValue_.find(value.get()); it != byValue_.end()) {
    auto entry = byKey_.find(it->second);
    // The same address may come back for a new value once the old one is gone.
    if (entry != byKey_.end() && entry->second.value.lock() == value) return it->second;
    if (entry != byKey_.end()) byKey_.erase(entry);
    byValue_.erase(it);
  }
  // Sweeping only at pruneAt_ spreads its cost over many inserts: with 100 entries left alive, the
  // next sweep waits until there are 200.
  if (byKey_.size() >= pruneAt_) Prune();
  std::string key = std::string(kind) + "#" + std::to_string(next_++);
  byKey_[key] = {value, kind};
  byValue_[value.get()] = key;
  return key;
}

std::shared_ptr<void> SharedRefs::FindOf(std::string_view key, std::string_view kind) const {
  auto it = byKey_.find(key);
  if (it == byKey_.end() || it->second.kind != kind) return nullptr;
  return it->second.value.lock();
}

void SharedRefs::Prune() {
  for (auto it = byKey_.begin(); it != byKey_.end();) {
    if (it->second.value.expired()) {
      it = byKey_.erase(it);
    } else {
      ++it;
    }
  }
  // Must follow the loop above: an address is stale once its key has left byKey_.
  for (auto it = byValue_.begin(); it != byValue_.end();) {
    it = byKey_.count(it->second) ? std::next(it) : byValue_.erase(it);
  }
  pruneAt_ = std::max<std::size_t>(64, byKey_.size() * 2);
}

}  // namespace quill::engine
