#pragma once
// The loaded scene: the root objects in order. Objects below them are reached through
// their parents; scene order is depth-first, parents before children.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"

namespace quill::engine {

class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  std::size_t rootCount() const noexcept { return roots_.size(); }
  GameObject* GetRoot(std::size_t index) const;
  std::vector<GameObject*> GetRootGameObjects() const;
  // Every object (or every active one), scene order, as handles: the caller may run
  // hooks that change the scene while it walks the list.
  std::vector<Handle<GameObject>> AllObjects(bool activeOnly) const;

  GameObject* FindActive(std::string_view nameOrPath) const;

  // Grows with every change of the hierarchy, of activity or of a transform, so that
  // caches built from the scene (the UI's drawing order and hit areas) know when to
  // rebuild.
  std::uint64_t changeVersion() const noexcept { return changeVersion_; }
  void NoteChange() noexcept { ++changeVersion_; }

  // The first component of type T on an active object, scene order.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& root : roots_) {
      if (T* t = FindIn<T>(*root, includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> found;
    for (const auto& root : roots_) CollectIn<T>(*root, includeInactive, found);
    return found;
  }

 private:
  friend class GameObject;
  friend class World;

  template <class T>
  static T* FindIn(const GameObject& root, bool includeInactive) {
    T* found = nullptr;
    WalkTree(root, [&](const GameObject& object) {
      if (object.isBeingDestroyed() || (!includeInactive && !object.activeInHierarchy()))
        return Walk::Over;
      found = object.GetComponent<T>();
      return found ? Walk::Stop : Walk::Into;
    });
    return found;
  }
  template <class T>
  static void CollectIn(const GameObject& root, bool includeInactive, std::vector<T*>& found) {
    WalkTree(root, [&](const GameObject& object) {
      if (object.isBeingDestroyed() || (!includeInactive && !object.activeInHierarchy()))
        return Walk::Over;
      for (T* t : object.GetComponents<T>()) found.push_back(t);
      return Walk::Into;
    });
  }

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::uint64_t changeVersion_ = 0;
};

}  // namespace quill::engine
