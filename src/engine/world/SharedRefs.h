#pragma once
// Names for shared values (meshes, materials, clips, controllers) in component fields.
// Fields travel as JSON (templates, copies of live objects), and a mesh is no JSON: a
// component writes the key of its mesh ("Mesh#12") and a copy reads the same mesh back.
// The table keeps only weak references, so it never keeps a value alive; a key whose
// value is gone reads as nothing. One table per World.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/runtime/Singletion.h"

namespace quill::engine {

class SharedRefs : public Singletion<SharedRefs> {
 public:
  template <class T>
  std::string Key(const std::shared_ptr<T>& value) {
    return KeyOf(std::const_pointer_cast<void>(std::static_pointer_cast<const void>(value)),
                 T::kRefKind);
  }
  // nullptr for an unknown key, a value that is gone, or one of another kind.
  template <class T>
  std::shared_ptr<T> Find(std::string_view key) const {
    return std::static_pointer_cast<T>(FindOf(key, T::kRefKind));
  }

 private:
  struct Entry {
    std::weak_ptr<void> value;
    std::string_view kind;
  };
  std::string KeyOf(const std::shared_ptr<void>& value, std::string_view kind);
  std::shared_ptr<void> FindOf(std::string_view key, std::string_view kind) const;
  void Prune();

  std::map<std::string, Entry, std::less<>> byKey_;
  std::map<const void*, std::string> byValue_;
  std::uint64_t next_ = 1;
  std::size_t pruneAt_ = 64;
};

}  // namespace quill::engine
