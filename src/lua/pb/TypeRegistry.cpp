#include "lua/pb/TypeRegistry.h"

#include <algorithm>

namespace quill::lua::pb {

std::string qualifiedName(std::string_view name) {
  if (!name.empty() && name.front() == '.') return std::string(name);
  std::string full;
  full.reserve(name.size() + 1);
  full += '.';
  full += name;
  return full;
}

namespace {
template <class Map>
auto* lookup(const Map& map, std::string_view name) {
  using Value = typename Map::mapped_type::element_type;
  Value* found = nullptr;
  if (!name.empty() && name.front() == '.') {
    if (auto it = map.find(name); it != map.end()) found = it->second.get();
  } else if (auto it = map.find(qualifiedName(name)); it != map.end()) {
    found = it->second.get();
  }
  return found;
}
}  // namespace

MessageType* TypeRegistry::messageEntry(std::string_view fullName) const {
  return lookup(messages_, fullName);
}
EnumType* TypeRegistry::enumEntry(std::string_view fullName) const {
  return lookup(enums_, fullName);
}

MessageType* TypeRegistry::findMessage(std::string_view name) const {
  MessageType* type = messageEntry(name);
  return type != nullptr && type->isDefined() ? type : nullptr;
}

EnumType* TypeRegistry::findEnum(std::string_view name) const {
  EnumType* type = enumEntry(name);
  return type != nullptr && type->isDefined() ? type : nullptr;
}

MessageType& TypeRegistry::messageSlot(std::string_view fullName) {
  if (auto it = messages_.find(fullName); it != messages_.end()) return *it->second;
  auto& slot = messages_[std::string(fullName)];
  slot = std::make_unique<MessageType>(std::string(fullName));
  return *slot;
}

EnumType& TypeRegistry::enumSlot(std::string_view fullName) {
  if (auto it = enums_.find(fullName); it != enums_.end()) return *it->second;
  auto& slot = enums_[std::string(fullName)];
  slot = std::make_unique<EnumType>(std::string(fullName));
  return *slot;
}

void TypeRegistry::clear() {
  messages_.clear();
  enums_.clear();
}

bool TypeRegistry::clearType(std::string_view name) {
  // Entries stay allocated: fields of other types may still point at them.
  if (MessageType* message = findMessage(name)) {
    message->reset();
    return true;
  }
  if (EnumType* enumType = findEnum(name)) {
    enumType->reset();
    return true;
  }
  return false;
}

std::vector<TypeSummary> TypeRegistry::summaries() const {
  std::vector<TypeSummary> list;
  for (const auto& [name, type] : messages_) {
    if (type->isDefined())
      list.push_back({name, std::string(type->baseName()),
                      type->isMapEntry() ? TypeKind::Map : TypeKind::Message});
  }
  for (const auto& [name, type] : enums_) {
    if (type->isDefined()) list.push_back({name, std::string(type->baseName()), TypeKind::Enum});
  }
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a.fullName < b.fullName; });
  return list;
}

}  // namespace quill::lua::pb
