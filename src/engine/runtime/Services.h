#pragma once
// The World's owned singletons, one per type, made on first use and destroyed in the
// reverse order of their making (a service made while another is being made, because
// that one needs it, is older and so outlives it).

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::engine {

class Services {
 public:
  Services() = default;
  ~Services() { DestroyAll(); }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  template <class T>
  T& Get() {
    if (T* existing = Find<T>()) return *existing;
    std::type_index type(typeid(T));
    BeginMaking(type);
    std::unique_ptr<Box<T>> box;
    try {
      box = std::make_unique<Box<T>>();  // may Get<> other services; they go first
    } catch (...) {
      AbandonMaking(type);  // a service whose making failed may be tried again
      throw;
    }
    T& made = box->value;
    EndMaking(type, std::move(box), &made);
    return made;
  }

  template <class T>
  T* Find() const {
    auto it = byType_.find(std::type_index(typeid(T)));
    return it == byType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  std::size_t Count() const { return order_.size(); }
  // Newest first. A destructor may still reach older services (and even make new ones,
  // which are then destroyed too).
  void DestroyAll();

 private:
  struct Erased {
    virtual ~Erased() = default;
  };
  template <class T>
  struct Box final : Erased {
    T value;
  };
  struct Made {
    std::type_index type;
    std::unique_ptr<Erased> box;
  };

  void BeginMaking(std::type_index type);
  void AbandonMaking(std::type_index type);
  void EndMaking(std::type_index type, std::unique_ptr<Erased> box, void* object);

  std::vector<Made> order_;
  std::unordered_map<std::type_index, void*> byType_;
  std::vector<std::type_index> making_;
};

}  // namespace quill::engine
