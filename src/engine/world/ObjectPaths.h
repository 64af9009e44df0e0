#pragma once
// Paths from one object to another inside a tree, as fields name bones and animated
// parts: names separated by "/", ".." for the parent; the empty path is the object
// itself. Each step takes the first child of that name.

#include <string>
#include <string_view>

namespace quill::engine {

class Transform;

struct ObjectPaths {
  // The path from `from` to `to` ("../Armature/Hip"); empty when they are the same, and
  // empty with `found` false when they share no root.
  static std::string Relative(const Transform& from, const Transform& to, bool* found = nullptr);
  static Transform* Resolve(const Transform& from, std::string_view path);
};

}  // namespace quill::engine
