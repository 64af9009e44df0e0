#pragma once
// A growable list of texts that scripts fill and hand back to the host (the list that
// GameUtils.NewList makes).

#include <cstddef>
#include <string>
#include <vector>

namespace quill::util {

class StringList {
 public:
  void Add(std::string item) { items_.push_back(std::move(item)); }
  // Out-of-range indexes throw std::out_of_range.
  void Insert(int index, std::string item);
  bool Remove(const std::string& item);
  void RemoveAt(int index);
  void Clear() { items_.clear(); }
  bool Contains(const std::string& item) const;
  int IndexOf(const std::string& item) const;
  const std::string& Get(int index) const;
  void Set(int index, std::string item);
  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& ToArray() const { return items_; }

 private:
  std::size_t Checked(int index, std::size_t limit) const;
  std::vector<std::string> items_;
};

}  // namespace quill::util
