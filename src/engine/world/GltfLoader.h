#pragma once
// Reads a glTF 2.0 model (binary .glb, or .gltf text with its buffers embedded as data
// URIs) with tinygltf into a Model. The file is outside input: a file that is truncated,
// declares more than the limits below, has indices or accessors outside its buffers, a
// node tree that is not a tree, or values that are not finite numbers is refused with a
// ModelError naming the fault. Nothing outside the file is ever read: external buffers are
// refused, external images left out with a warning. Embedded images are read as PNG with
// the bundles' limits; other image kinds are left out with a warning.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/world/Model.h"

namespace quill::engine {

class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GltfLoader {
  static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
  static constexpr std::size_t kMaxJsonBytes = 8u * 1024 * 1024;
  static constexpr std::size_t kMaxNodes = 65536;
  static constexpr std::size_t kMaxKeys = 1u << 20;  // keys of one animation channel

  // `name` names the model in messages and becomes Model::name.
  static std::shared_ptr<Model> Load(std::string_view bytes, const std::string& name);
};

}  // namespace quill::engine
