/*
 * Implements checked access and searching over one vector of texts. Methods that take an index
 * pass it through Checked, which returns a usable offset or throws before the vector is changed.
 * The searches compare whole texts and stop at the first match.
 */
#include "util/StringList.h"

#include <algorithm>
#include <stdexcept>

namespace quill::util {

std::size_t StringList::Checked(int index, std::size_t limit) const {
  // The message gives the real count rather than `limit`, which Insert raises by one.
  if (index < 0 || static_cast<std::size_t>(index) >= limit)
    throw std::out_of_range("list index " + std::to_string(index) + " is out of range (count " +
                            std::to_string(items_.size()) + ")");
  return static_cast<std::size_t>(index);
}

void StringList::Insert(int index, std::string item) {
  // One past the end is allowed: with three texts, index 3 appends, while RemoveAt(3) throws.
  const std::size_t at = Checked(index, items_.size() + 1);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

bool StringList::Remove(const std::string& item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

void StringList::RemoveAt(int index) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index, items_.size())));
}

bool StringList::Contains(const std::string& item) const {
  return IndexOf(item) >= 0;
}

int StringList::IndexOf(const std::string& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

const std::string& StringList::Get(int index) const {
  return items_[Checked(index, items_.size())];
}

void StringList::Set(int index, std::string item) {
  items_[Checked(index, items_.size())] = std::move(item);
}

}  // namespace quill::util
