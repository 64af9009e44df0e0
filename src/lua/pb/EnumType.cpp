/*
 * Holds an enum's values in one vector, with two maps that turn a name or number into a position
 * in it. Define replaces everything at once, so pointers from the find methods last only until the
 * next Define or Reset.
 */
#include "lua/pb/EnumType.h"

namespace quill::lua::pb {

std::string_view EnumType::BaseName() const {
  std::string_view name = fullName_;
  // For example, ".pkg.Color" gives "Color"; the view points into fullName_.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

const EnumValue* EnumType::FindByNumber(int32_t number) const {
  const auto found = byNumber_.find(number);
  return found == byNumber_.end() ? nullptr : &values_[found->second];
}

const EnumValue* EnumType::FindByName(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &values_[found->second];
}

void EnumType::Define(std::vector<EnumValue> values) {
  Reset();
  values_ = std::move(values);
  for (size_t i = 0; i < values_.size(); ++i) {
    byName_.emplace(values_[i].name, i);
    byNumber_.emplace(values_[i].number, i);  // keeps the first of aliased numbers
  }
  defined_ = true;
}

void EnumType::Reset() {
  defined_ = false;
  values_.clear();
  byName_.clear();
  byNumber_.clear();
  // This index holds positions in values_, so it must go when they do.
  nameKeys_.Reset();
}

}  // namespace quill::lua::pb
