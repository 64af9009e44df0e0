#pragma once
// The components that receive one frame callback, in the order they joined. Leaving
// leaves a hole (nullptr) that is closed by Compact between phases, so a list can be
// walked while its callbacks make components join or leave. Each component keeps its
// index per list, so joining and leaving are O(1).

#include <cstdint>
#include <vector>

namespace quill::engine {

class Component;

class CallbackList {
 public:
  explicit CallbackList(int slot) : slot_(slot) {}

  void Add(Component& component);
  void Remove(Component& component);
  bool Contains(const Component& component) const;
  // Entries that may be nullptr; size() grows while callbacks add members.
  std::size_t size() const noexcept { return entries_.size(); }
  Component* at(std::size_t index) const noexcept { return entries_[index]; }
  std::size_t liveCount() const noexcept { return entries_.size() - holes_; }
  void Compact();
  void Clear();

 private:
  int slot_;
  std::vector<Component*> entries_;
  std::size_t holes_ = 0;
};

}  // namespace quill::engine
