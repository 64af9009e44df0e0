#include "engine/scene/ComponentRegistry.h"

namespace quill::engine {

ComponentRegistry& ComponentRegistry::Global() {
  // Built on first use so that registrations from any translation unit's static
  // initialisation find it ready.
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(std::string typeName, Factory factory) {
  factories_[std::move(typeName)] = std::move(factory);
}

bool ComponentRegistry::Has(std::string_view typeName) const {
  return factories_.find(typeName) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) const {
  auto it = factories_.find(typeName);
  return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : factories_) names.push_back(entry.first);
  return names;
}

}  // namespace quill::engine
