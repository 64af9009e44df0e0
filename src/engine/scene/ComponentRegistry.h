#pragma once
// Component types by name, so that templates can name them. A registration is one line
// in the component's .cpp file:
//   QUILL_REGISTER_COMPONENT(Button)
// The component's fields travel through its ReadFields/WriteFields.
//
// The registry describes types, not a client: it is process-wide and filled before
// main, so it is the one engine table that does not live in the World.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace quill::engine {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  static ComponentRegistry& Global();

  // A second registration of a name replaces the first (tests may stand in a type).
  void Register(std::string typeName, Factory factory);
  template <class T>
  bool Register() {
    Register(ComponentTypeName<T>(), [] {
      auto made = std::make_unique<T>();
      made->template DeclareHooksOf<T>();
      return std::unique_ptr<Component>(std::move(made));
    });
    return true;
  }
  bool Has(std::string_view typeName) const;
  std::unique_ptr<Component> Create(std::string_view typeName) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace quill::engine

#define QUILL_REGISTER_CONCAT_INNER(a, b) a##b
#define QUILL_REGISTER_CONCAT(a, b) QUILL_REGISTER_CONCAT_INNER(a, b)
#define QUILL_REGISTER_COMPONENT(Type)                                                            \
  [[maybe_unused]] static const bool QUILL_REGISTER_CONCAT(quillComponentRegistered_, __LINE__) = \
      ::quill::engine::ComponentRegistry::Global().Register<Type>()
