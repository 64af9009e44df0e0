#include "engine/scene/Scene.h"

namespace quill::engine {

GameObject* Scene::GetRoot(std::size_t index) const {
  return index < roots_.size() ? roots_[index].get() : nullptr;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  roots.reserve(roots_.size());
  for (const auto& r : roots_) roots.push_back(r.get());
  return roots;
}

namespace {
void Collect(GameObject& object, bool activeOnly, std::vector<Handle<GameObject>>& out) {
  if (object.isBeingDestroyed() || (activeOnly && !object.activeInHierarchy())) return;
  out.emplace_back(&object);
  for (std::size_t i = 0; i < object.childCount(); ++i)
    Collect(*object.GetChild(i), activeOnly, out);
}

bool Usable(const GameObject& o) {
  return o.activeInHierarchy() && !o.isBeingDestroyed();
}

// The rest of a path below one object; the first active match, depth first.
GameObject* FindBelow(GameObject& from, std::string_view path) {
  std::size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (std::size_t i = 0; i < from.childCount(); ++i) {
    GameObject* child = from.GetChild(i);
    if (child->name() != head || !Usable(*child)) continue;
    if (rest.empty()) return child;
    if (GameObject* found = FindBelow(*child, rest)) return found;
  }
  return nullptr;
}

GameObject* FindNamed(GameObject& object, std::string_view head, std::string_view rest) {
  if (!Usable(object)) return nullptr;
  if (object.name() == head) {
    if (rest.empty()) return &object;
    if (GameObject* found = FindBelow(object, rest)) return found;
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    if (GameObject* found = FindNamed(*object.GetChild(i), head, rest)) return found;
  }
  return nullptr;
}
}  // namespace

std::vector<Handle<GameObject>> Scene::AllObjects(bool activeOnly) const {
  std::vector<Handle<GameObject>> all;
  for (const auto& root : roots_) Collect(*root, activeOnly, all);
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
