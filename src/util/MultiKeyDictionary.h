#pragma once
// A dictionary from K1 to (a dictionary from K2 to V). Indexing by a first key creates the
// inner dictionary on first use; ContainsKey creates nothing.

#include <map>

namespace quill::util {

template <class K1, class K2, class V>
class MultiKeyDictionary {
 public:
  using Inner = std::map<K2, V>;

  Inner& operator[](const K1& key1) { return outer_[key1]; }

  bool ContainsKey(const K1& key1, const K2& key2) const {
    auto it = outer_.find(key1);
    return it != outer_.end() && it->second.count(key2) > 0;
  }
  bool ContainsKey(const K1& key1) const { return outer_.count(key1) > 0; }
  bool Remove(const K1& key1) { return outer_.erase(key1) > 0; }
  std::size_t Count() const { return outer_.size(); }
  void Clear() { outer_.clear(); }

  auto begin() { return outer_.begin(); }
  auto end() { return outer_.end(); }
  auto begin() const { return outer_.begin(); }
  auto end() const { return outer_.end(); }

 private:
  std::map<K1, Inner> outer_;
};

}  // namespace quill::util
