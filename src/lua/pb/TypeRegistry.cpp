/*
 * Keeps message and enum types in two maps keyed by dotted full names, and tells a type that is
 * merely referenced from one that is loaded. The Slot methods create an undefined entry on first
 * mention, the Entry methods return it in either state, and the Find methods hide it until
 * IsDefined holds. Entries are held by unique_ptr, so their addresses stay fixed as the maps grow.
 */
#include "lua/pb/TypeRegistry.h"

#include <algorithm>

namespace quill::lua::pb {

std::string QualifiedName(std::string_view name) {
  if (!name.empty() && name.front() == '.') return std::string(name);
  std::string full;
  full.reserve(name.size() + 1);
  full += '.';
  full += name;
  return full;
}

namespace {
template <class Map>
auto* Lookup(const Map& map, std::string_view name) {
  using Value = typename Map::mapped_type::element_type;
  Value* found = nullptr;
  // A dotted name is looked up as the view it is, through the transparent hash; only an undotted
  // one costs a new string.
  if (!name.empty() && name.front() == '.') {
    if (auto it = map.find(name); it != map.end()) found = it->second.get();
  } else if (auto it = map.find(QualifiedName(name)); it != map.end()) {
    found = it->second.get();
  }
  return found;
}
}  // namespace

MessageType* TypeRegistry::MessageEntry(std::string_view fullName) const {
  return Lookup(messages_, fullName);
}
EnumType* TypeRegistry::EnumEntry(std::string_view fullName) const {
  return Lookup(enums_, fullName);
}

MessageType* TypeRegistry::FindMessage(std::string_view name) const {
  MessageType* type = MessageEntry(name);
  return type != nullptr && type->IsDefined() ? type : nullptr;
}

EnumType* TypeRegistry::FindEnum(std::string_view name) const {
  EnumType* type = EnumEntry(name);
  return type != nullptr && type->IsDefined() ? type : nullptr;
}

// fullName must carry its leading dot: it is stored as given, and Lookup would never find a key
// without one.
MessageType& TypeRegistry::MessageSlot(std::string_view fullName) {
  if (auto it = messages_.find(fullName); it != messages_.end()) return *it->second;
  auto& slot = messages_[std::string(fullName)];
  slot = std::make_unique<MessageType>(std::string(fullName));
  return *slot;
}

EnumType& TypeRegistry::EnumSlot(std::string_view fullName) {
  if (auto it = enums_.find(fullName); it != enums_.end()) return *it->second;
  auto& slot = enums_[std::string(fullName)];
  slot = std::make_unique<EnumType>(std::string(fullName));
  return *slot;
}

// Destroys the entries, so pointers obtained earlier dangle, unlike after ClearType.
void TypeRegistry::Clear() {
  messages_.clear();
  enums_.clear();
}

// A name only referenced so far counts as unknown here, and a message is preferred to an enum of
// the same name.
bool TypeRegistry::ClearType(std::string_view name) {
  // Entries stay allocated: fields of other types may still point at them.
  if (MessageType* message = FindMessage(name)) {
    message->Reset();
    return true;
  }
  if (EnumType* enumType = FindEnum(name)) {
    enumType->Reset();
    return true;
  }
  return false;
}

std::vector<TypeSummary> TypeRegistry::Summaries() const {
  std::vector<TypeSummary> list;
  for (const auto& [name, type] : messages_) {
    if (type->IsDefined())
      list.push_back({name, std::string(type->BaseName()),
                      type->IsMapEntry() ? TypeKind::Map : TypeKind::Message});
  }
  for (const auto& [name, type] : enums_) {
    if (type->IsDefined()) list.push_back({name, std::string(type->BaseName()), TypeKind::Enum});
  }
  // Hash map order is unspecified, and enums were appended after messages; sorting merges the two.
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a.fullName < b.fullName; });
  return list;
}

}  // namespace quill::lua::pb
