#pragma once
// Adds the types of a serialized FileDescriptorSet to a registry. A load either applies
// completely or, on any fault in the bytes or the schema, changes nothing.
#include "lua/pb/TypeRegistry.h"

#include <string>
#include <string_view>

namespace quill::lua::pb {

class DescriptorLoader {
 public:
  explicit DescriptorLoader(TypeRegistry& registry) : registry_(registry) {}

  // Empty on success, else a message naming the fault.
  std::string Load(std::string_view descriptorSetBytes);

 private:
  TypeRegistry& registry_;
};

}  // namespace quill::lua::pb
