/*
 * Builds a message type's field tables and answers lookups by number and by name. Define checks a
 * whole definition before it touches the object, then replaces the fields and every index derived
 * from them together. The indexes hold positions in fields_, so they are valid only for the field
 * list they were built from. Reset empties the object but keeps its full name and address, so
 * pointers to it stay usable.
 */
#include "lua/pb/MessageType.h"

#include <algorithm>

namespace quill::lua::pb {

namespace {
// Field numbers below this are found by direct array access; larger ones use the binary search in
// FindSparse.
constexpr uint32_t kDenseLimit = 1024;
}

std::string_view MessageType::BaseName() const {
  std::string_view name = fullName_;
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

const Field* MessageType::FindSparse(uint32_t number) const {
  const auto at =
      std::lower_bound(numberOrder_.begin(), numberOrder_.end(), number,
                       [this](uint32_t index, uint32_t n) { return fields_[index].number < n; });
  // lower_bound gives the first field whose number is not smaller, which may be a different one:
  // among 2000 and 3000, a search for 2500 lands on 3000.
  if (at == numberOrder_.end() || fields_[*at].number != number) return nullptr;
  return &fields_[*at];
}

const Field* MessageType::FindByName(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &fields_[found->second];
}

std::string MessageType::Define(Definition definition) {
  // Positions are sorted rather than the fields themselves, which keep their declaration order.
  std::vector<uint32_t> order(definition.fields.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return definition.fields[a].number < definition.fields[b].number;
  });
  // After sorting, equal numbers are neighbours, so one pass finds them.
  for (size_t i = 1; i < order.size(); ++i) {
    if (definition.fields[order[i]].number == definition.fields[order[i - 1]].number)
      return "duplicate field number " + std::to_string(definition.fields[order[i]].number) +
             " in '" + fullName_ + "'";
  }
  // Built in a local so that a duplicate name can still return with the type untouched.
  decltype(byName_) byName;
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    if (!byName.emplace(definition.fields[i].name, i).second)
      return "duplicate field name '" + definition.fields[i].name + "' in '" + fullName_ + "'";
  }

  fields_ = std::move(definition.fields);
  for (size_t i = 0; i < fields_.size(); ++i) {
    Field& f = fields_[i];
    f.index = static_cast<int>(i);
    f.wire = static_cast<int>(WireTypeOf(f.type));
    f.plainScalar = !f.IsRepeated() && !f.IsMessage() && f.oneof < 0;
  }
  oneofs_ = std::move(definition.oneofs);
  proto3_ = definition.proto3;
  mapEntry_ = definition.mapEntry;
  numberOrder_ = std::move(order);
  byName_ = std::move(byName);
  dense_.clear();
  const uint32_t highest = numberOrder_.empty() ? 0 : fields_[numberOrder_.back()].number;
  // With 7 as the highest number the array has 8 entries, 0 to 7; with 5000 it stops at 1024. Gaps
  // hold -1, and a type without fields gets the single entry 0.
  const uint32_t denseSize = std::min(highest + 1, kDenseLimit);
  dense_.assign(denseSize, -1);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].number < denseSize) dense_[fields_[i].number] = static_cast<int32_t>(i);
  }
  // The old entries point at positions in the previous field list.
  nameKeys_.Reset();
  defined_ = true;
  return {};
}

void MessageType::Reset() {
  defined_ = false;
  proto3_ = false;
  mapEntry_ = false;
  fields_.clear();
  numberOrder_.clear();
  oneofs_.clear();
  dense_.clear();
  byName_.clear();
  nameKeys_.Reset();
}

}  // namespace quill::lua::pb
