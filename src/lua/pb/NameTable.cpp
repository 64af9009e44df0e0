/*
 * Numbers distinct names by arrival, from 1; a repeated name returns the slot it already has.
 */
#include "lua/pb/NameTable.h"

namespace quill::lua::pb {

int NameTable::Intern(std::string_view name) {
  if (auto found = slots_.find(name); found != slots_.end()) return found->second;
  names_.emplace_back(name);
  const int slot = static_cast<int>(names_.size());
  slots_.emplace(std::string(name), slot);
  return slot;
}

}  // namespace quill::lua::pb
