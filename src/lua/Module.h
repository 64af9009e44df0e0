#pragma once
// The registration API through which each subsystem exposes its classes to scripts. A
// binding file next to a class describes its members once; the same description builds
// the metatables of every new state and is printed by `quill api`.

#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "lua/ClassRegistry.h"
#include "lua/Convert.h"
#include "lua/FastPath.h"
#include "lua/Invoke.h"

namespace quill::lua {

namespace detail {
void SetField(lua_State* L, int tableRef, const std::string& name);  // pops the value
void AddDoc(ClassInfo& cls, const std::string& kind, const std::string& name, std::string form);
void AddConstructor(lua_State* L, ClassInfo& cls);  // pops a fits closure and a make closure
void SetDoc(ClassInfo& cls, std::string text);      // the last member's line, or the class's
void SetMetaField(lua_State* L, int metatableRef, const char* name);  // pops the value

template <class C>
std::string FormsOf(std::size_t skip) {
  return Form<C>(skip);
}
template <class... C>
std::vector<std::string> FormsOfSet(std::size_t skip) {
  return {Form<C>(skip)...};
}
// ": type" of a property read through getter G.
template <class G>
std::string PropertyForm() {
  return ": " + Convert<Bare<typename Signature<G>::Result>>::Name();
}

// Getter adapters: a member function, a data member or a callable taking the object.
template <class T, class G>
auto AsGetter(G g) {
  if constexpr (std::is_member_object_pointer_v<G>) {
    return [g](T& self) { return self.*g; };
  } else {
    return AsCallable<T>(g);
  }
}
template <class T, class S>
auto AsSetter(S s) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    using V = Bare<decltype(std::declval<T&>().*s)>;
    return [s](T& self, V value) { self.*s = std::move(value); };
  } else {
    return AsCallable<T>(s);
  }
}
}  // namespace detail

class Module;

// Members common to classes and static tables.
template <class Self>
class TableBuilder {
 public:
  TableBuilder(lua_State* L, ClassInfo& cls) : L_(L), cls_(cls) {}

  // One line for script writers, printed by `quill api`: it describes the member added just
  // before it, or the class when it comes first. Every member scripts reach has one.
  Self& Doc(std::string text) {
    detail::SetDoc(cls_, std::move(text));
    return self();
  }

  // A function of the class table, called as Class.Name(...).
  template <class... F>
  Self& Static(const std::string& name, F... overloads) {
    PushFunction(L_, name, 0, overloads...);
    detail::SetField(L_, cls_.table, name);
    Document("static", name, 0, overloads...);
    return self();
  }
  template <class... F>
  Self& Function(const std::string& name, F... overloads) {
    return Static(name, overloads...);
  }

  // A property of the class table: Class.Name reads it, Class.Name = v writes it.
  template <class G>
  Self& StaticProperty(const std::string& name, G getter) {
    PushBound(L_, Bound<G>{getter, name});
    detail::SetField(L_, cls_.staticGetters, name);
    detail::AddDoc(cls_, "static property", name, detail::PropertyForm<G>() + " (read-only)");
    return self();
  }
  template <class G, class S>
  Self& StaticProperty(const std::string& name, G getter, S setter) {
    PushBound(L_, Bound<G>{getter, name});
    detail::SetField(L_, cls_.staticGetters, name);
    PushBound(L_, Bound<S>{setter, name});
    detail::SetField(L_, cls_.staticSetters, name);
    detail::AddDoc(cls_, "static property", name, detail::PropertyForm<G>());
    return self();
  }

  // A constant of the class table.
  template <class V>
  Self& Constant(const std::string& name, const V& value) {
    lua::Push(L_, value);
    detail::SetField(L_, cls_.table, name);
    detail::AddDoc(cls_, "value", name, "= " + ValueText(value));
    return self();
  }

 protected:
  template <class... F>
  void Document(const std::string& kind, const std::string& name, std::size_t skip, F...) {
    for (std::string& form : detail::FormsOfSet<F...>(skip))
      detail::AddDoc(cls_, kind, name, std::move(form));
  }
  template <class V>
  static std::string ValueText(const V& value) {
    if constexpr (std::is_arithmetic_v<V>)
      return std::to_string(value);
    else if constexpr (std::is_enum_v<V>)
      return std::to_string(static_cast<std::underlying_type_t<V>>(value));
    else
      return "\"" + std::string(value) + "\"";
  }
  Self& self() { return static_cast<Self&>(*this); }

  lua_State* L_;
  ClassInfo& cls_;
};

class StaticBuilder : public TableBuilder<StaticBuilder> {
 public:
  using TableBuilder::TableBuilder;
  // Static classes often name their properties as plain properties.
  template <class... G>
  StaticBuilder& Property(const std::string& name, G... accessors) {
    return StaticProperty(name, accessors...);
  }
};

template <class T>
class ClassBuilder : public TableBuilder<ClassBuilder<T>> {
  using Base = TableBuilder<ClassBuilder<T>>;
  using Base::cls_;
  using Base::L_;

 public:
  using Base::Base;

  // Class.New(...) builds a script-owned object (several constructors: by count and type).
  template <class... A>
  ClassBuilder& Constructor() {
    auto make = [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); };
    AddConstructor(make);
    return *this;
  }
  // Class.New(...) through a factory returning std::shared_ptr<T>, a T* or a T.
  template <class F>
  ClassBuilder& Factory(F f) {
    AddConstructor(f);
    return *this;
  }

  // tostring(obj): the object's value as text, through f(const T&) -> std::string.
  template <class F>
  ClassBuilder& ToString(F f) {
    auto call = [f](const T& self) { return std::string(f(self)); };
    PushBound(L_, Bound<decltype(call)>{call, cls_.name + " tostring"});
    detail::SetMetaField(L_, cls_.metatable, "__tostring");
    return *this;
  }

  // obj:Name(...): a member function (of T or a base), or a callable whose first
  // parameter is T&; several give overloads chosen by argument count and type.
  template <class... F>
  ClassBuilder& Method(const std::string& name, F... overloads) {
    PushMemberFunction(L_, cls_, name, 1, MethodCallable(overloads)...);
    detail::SetField(L_, cls_.table, name);
    this->Document("method", name, 1, MethodCallable(overloads)...);
    return *this;
  }

  // A method on the fast path (FastPath.h): `fast` takes the object and numbers, booleans or
  // texts and returns nothing, a number, a boolean or a text, and never calls into scripts.
  // `others` are further forms, taken on the classic path.
  template <class F, class... O>
  ClassBuilder& FastMethod(const std::string& name, F fast, O... others) {
    PushFastFunction(L_, cls_, name, MethodCallable(fast), MethodCallable(others)...);
    detail::SetField(L_, cls_.table, name);
    this->Document("method", name, 1, MethodCallable(fast), MethodCallable(others)...);
    return *this;
  }

  // A property on the fast path: the getter (and a data member's or the given setter) as
  // FastMethod takes them.
  template <class G>
  ClassBuilder& FastProperty(const std::string& name, G getter) {
    auto get = detail::AsGetter<T>(getter);
    PushFastFunction(L_, cls_, name, get);
    detail::SetField(L_, cls_.getters, name);
    std::string form = ": " + Convert<Bare<typename Signature<decltype(get)>::Result>>::Name();
    if constexpr (std::is_member_object_pointer_v<G>) {
      PushFastFunction(L_, cls_, name, detail::AsSetter<T>(getter));
      detail::SetField(L_, cls_.setters, name);
    } else {
      form += " (read-only)";
    }
    detail::AddDoc(cls_, "property", name, std::move(form));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& FastProperty(const std::string& name, G getter, S setter) {
    auto get = detail::AsGetter<T>(getter);
    PushFastFunction(L_, cls_, name, get);
    detail::SetField(L_, cls_.getters, name);
    PushFastFunction(L_, cls_, name, detail::AsSetter<T>(setter));
    detail::SetField(L_, cls_.setters, name);
    detail::AddDoc(cls_, "property", name,
                   ": " + Convert<Bare<typename Signature<decltype(get)>::Result>>::Name());
    return *this;
  }

  // obj.Name: read through the getter; written through the setter when there is one.
  template <class G>
  ClassBuilder& Property(const std::string& name, G getter) {
    auto get = detail::AsGetter<T>(getter);
    PushMember(L_, cls_, Bound<decltype(get)>{get, name});
    detail::SetField(L_, cls_.getters, name);
    if constexpr (std::is_member_object_pointer_v<G>) {
      auto set = detail::AsSetter<T>(getter);
      PushMember(L_, cls_, Bound<decltype(set)>{set, name});
      detail::SetField(L_, cls_.setters, name);
      detail::AddDoc(cls_, "property", name,
                     ": " + Convert<Bare<typename Signature<decltype(get)>::Result>>::Name());
    } else {
      detail::AddDoc(
          cls_, "property", name,
          ": " + Convert<Bare<typename Signature<decltype(get)>::Result>>::Name() + " (read-only)");
    }
    return *this;
  }
  template <class G, class S>
  ClassBuilder& Property(const std::string& name, G getter, S setter) {
    auto get = detail::AsGetter<T>(getter);
    auto set = detail::AsSetter<T>(setter);
    PushMember(L_, cls_, Bound<decltype(get)>{get, name});
    detail::SetField(L_, cls_.getters, name);
    PushMember(L_, cls_, Bound<decltype(set)>{set, name});
    detail::SetField(L_, cls_.setters, name);
    detail::AddDoc(cls_, "property", name,
                   ": " + Convert<Bare<typename Signature<decltype(get)>::Result>>::Name());
    return *this;
  }

 private:
  template <class F>
  static auto MethodCallable(F f) {
    if constexpr (requires { f.defaults; })
      return WithDefaultsOf(AsCallable<T>(f.f), f.defaults);
    else
      return AsCallable<T>(f);
  }
  template <class C, class... D>
  static Defaulted<C, D...> WithDefaultsOf(C c, const std::tuple<D...>& d) {
    return {c, d};
  }
  // Constructors are added one call at a time, so New keeps a list of (fits, make)
  // closures and runs the first constructor whose argument count and types fit.
  template <class F>
  void AddConstructor(F f) {
    lua_pushcfunction(L_, &FitsThunk<F>);
    PushFunction(L_, cls_.name + ".New", 0, f);
    detail::AddConstructor(L_, cls_);  // pops both
    detail::AddDoc(cls_, "constructor", "New", Form<F>());
  }
};

class Module {
 public:
  explicit Module(lua_State* L);

  // A class with instances. `B` is its exposed base class (members are inherited).
  template <class T, class B = void>
  ClassBuilder<T> Class(const std::string& name) {
    ClassInfo& cls = registry_->Declare(KeyOf<T>(), typeid(T), name);
    Record(cls);
    cls.engineObject = kIsEngineObject<T>;
    cls.lastDocumented = -1;
    if constexpr (!std::is_void_v<B>) {
      static_assert(std::is_base_of_v<B, T>, "the base class must be a base of the class");
      cls.baseKey = KeyOf<B>();
      cls.upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }
    return ClassBuilder<T>(L_, cls);
  }

  // A table of functions, constants and static properties; several binding files may
  // extend the same one.
  StaticBuilder StaticClass(const std::string& name);

  // A table of named integers; a following .Doc(...) describes the enum as a whole.
  template <class E>
  StaticBuilder Enum(const std::string& name,
                     std::initializer_list<std::pair<const char*, E>> values) {
    StaticBuilder table = StaticClass(name);
    ClassInfo& cls = *registry_->FindByName(name);
    cls.isEnum = true;
    for (const auto& [key, value] : values) table.Constant(key, value);
    cls.lastDocumented = -1;
    return table;
  }

  // A global function.
  template <class... F>
  void Global(const std::string& name, F... overloads) {
    PushFunction(L_, name, 0, overloads...);
    lua_setglobal(L_, name.c_str());
  }

  lua_State* State() const { return L_; }

  // The binding file whose binder runs now: every class, static class and enum it declares
  // or extends records it, for `quill api`.
  void SetBindingFile(std::string file) { file_ = std::move(file); }

 private:
  void Record(ClassInfo& cls) const;

  lua_State* L_;
  ClassRegistry* registry_;
  std::string file_;
};

// --- self-registration of binding files ----------------------------------------------------

using Binder = void (*)(Module&);

// The binders of the engine's own classes: those of the core (src/lua/engine) and those of
// the UI model and tweens (src/ui/engine, in programs that link the UI). Every state runs
// them, first, whatever else it binds.
inline constexpr const char* kEngineBinders = "Engine";
inline constexpr const char* kEngineUiBinders = "EngineUI";
inline bool IsEngineBinder(const std::string& id) {
  return id == kEngineBinders || id == kEngineUiBinders;
}

struct RegisteredBinder {
  // The group a program or test can bind alone (State::BindAll({"Sockets"})): the files
  // split from one binding file share its id.
  std::string id;
  std::string file;  // the binding file, from the repository's root ("src/net/X_lua.cpp")
  Binder binder;
};

struct BinderRegistration {
  BinderRegistration(const char* id, const char* file, Binder binder);
};

// Every binder linked into the program, sorted by id and then by file.
std::vector<RegisteredBinder> RegisteredBinders();

}  // namespace quill::lua

// Lets scripts hold plain pointers to a type whose objects outlive every Lua state (a
// process-wide manager). Use it at namespace scope, outside any anonymous namespace.
#define QUILL_LUA_OUTLIVES_STATES(Type) \
  template <>                           \
  struct quill::lua::OutlivesLuaStates<Type> : std::true_type {}

// Defines a binder that every new Lua state runs; `id` is its group (several files may
// share one):
//   QUILL_LUA_BINDINGS(ByteBuffer) { m.Class<ByteBuffer>("ByteBuffer")...; }
#define QUILL_LUA_BINDINGS(id)                                                                     \
  static void quill_lua_bind_##id(::quill::lua::Module& m);                                        \
  static const ::quill::lua::BinderRegistration quill_lua_registration_##id{#id, __FILE__,         \
                                                                            &quill_lua_bind_##id}; \
  static void quill_lua_bind_##id(::quill::lua::Module& m)
