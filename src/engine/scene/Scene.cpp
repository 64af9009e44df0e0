/*
 * Lists the scene's objects and finds them by name or path. A lookup takes the first name of the
 * path, matches it at a root when the path starts with a slash and at any depth otherwise, then
 * follows the remaining names child by child. Lookups pass over an object that is inactive or
 * being destroyed, together with its whole subtree.
 */
#include "engine/scene/Scene.h"

#include <utility>

namespace quill::engine {

GameObject* Scene::GetRoot(std::size_t index) const {
  return index < roots_.size() ? roots_[index].get() : nullptr;
}

// The list is a copy, so destroying or moving roots does not disturb a loop over it; a pointer in
// it still dangles once its root is freed.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  roots.reserve(roots_.size());
  for (const auto& r : roots_) roots.push_back(r.get());
  return roots;
}

namespace {
bool Usable(const GameObject& o) {
  return o.activeInHierarchy() && !o.isBeingDestroyed();
}

// Splits "a/b/c" into "a" and "b/c".
std::pair<std::string_view, std::string_view> Head(std::string_view path) {
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {path, {}};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// The rest of a path below one object; the first active match, depth first.
GameObject* FindBelow(GameObject& from, std::string_view path) {
  // Objects that matched so far, each with the part of the path left below it.
  std::vector<std::pair<GameObject*, std::string_view>> pending;
  // Children are pushed last to first, so the first match is popped first. When its branch leads
  // nowhere, the next sibling of the same name is tried.
  auto expand = [&](GameObject& object, std::string_view rest) {
    auto [head, below] = Head(rest);
    for (std::size_t i = object.childCount(); i-- > 0;) {
      GameObject* child = object.GetChild(i);
      if (child->name() == head && Usable(*child)) pending.emplace_back(child, below);
    }
  };
  expand(from, path);
  while (!pending.empty()) {
    auto [object, rest] = pending.back();
    pending.pop_back();
    if (rest.empty()) return object;
    expand(*object, rest);
  }
  return nullptr;
}

// A matching head whose rest is not found does not end the walk: for "a/b", an a without a child b
// is searched further down for another a.
GameObject* FindNamed(GameObject& root, std::string_view head, std::string_view rest) {
  GameObject* found = nullptr;
  WalkTree(root, [&](GameObject& object) {
    if (!Usable(object)) return Walk::Over;
    if (object.name() == head) found = rest.empty() ? &object : FindBelow(object, rest);
    return found ? Walk::Stop : Walk::Into;
  });
  return found;
}
}  // namespace

std::vector<Handle<GameObject>> Scene::AllObjects(bool activeOnly) const {
  std::vector<Handle<GameObject>> all;
  for (const auto& root : roots_) {
    WalkTree(*root, [&](GameObject& object) {
      if (object.isBeingDestroyed() || (activeOnly && !object.activeInHierarchy()))
        return Walk::Over;
      all.emplace_back(&object);
      return Walk::Into;
    });
  }
  return all;
}

GameObject* Scene::FindActive(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  bool rooted = nameOrPath.front() == '/';
  std::string_view path = rooted ? nameOrPath.substr(1) : nameOrPath;
  std::size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  if (head.empty()) return nullptr;
  for (const auto& root : roots_) {
    if (rooted) {
      // Roots may share a name, so a failed path below one root moves on to the next.
      if (root->name() != head || !Usable(*root)) continue;
      if (rest.empty()) return root.get();
      if (GameObject* found = FindBelow(*root, rest)) return found;
    } else if (GameObject* found = FindNamed(*root, head, rest)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace quill::engine
