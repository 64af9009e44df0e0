/*
 * Converts between a pair of transforms and the text path that leads from one to the other.
 * Relative climbs from both ends to their nearest common ancestor, and Resolve walks such a path
 * to a transform. Paths hold names only, so among siblings of one name Resolve takes the first.
 */
#include "engine/world/ObjectPaths.h"

#include <vector>

#include "engine/scene/Transform.h"

namespace quill::engine {

std::string ObjectPaths::Relative(const Transform& from, const Transform& to, bool* found) {
  std::vector<const Transform*> up;  // from, its parent, ...
  for (const Transform* t = &from; t; t = t->parent()) up.push_back(t);
  std::vector<const Transform*> down;  // to, its parent, ... until an ancestor of from
  const Transform* meet = nullptr;
  for (const Transform* t = &to; t && !meet; t = t->parent()) {
    for (const Transform* u : up) {
      if (u == t) meet = t;
    }
    if (!meet) down.push_back(t);
  }
  if (found) *found = meet != nullptr;
  if (!meet) return {};
  std::string path;
  // One ".." for each level below the meeting point: from A to its sibling B this gives "..", and
  // the loop after it makes "../B".
  for (const Transform* t = &from; t != meet; t = t->parent()) path += path.empty() ? ".." : "/..";
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->name();
  }
  return path;
}

Transform* ObjectPaths::Resolve(const Transform& from, std::string_view path) {
  Transform* at = const_cast<Transform*>(&from);
  while (at && !path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      // Above the root, at becomes null, which ends the loop and returns null, as a missing child
      // does.
      at = at->parent();
      continue;
    }
    Transform* next = nullptr;
    for (std::size_t i = 0; i < at->childCount() && !next; ++i) {
      if (at->GetChild(i)->name() == step) next = at->GetChild(i);
    }
    at = next;
  }
  return at;
}

}  // namespace quill::engine
