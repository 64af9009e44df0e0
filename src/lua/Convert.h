#pragma once
// Conversions between C++ values and the Lua stack. Each Convert<T> has:
//   static void Push(lua_State*, const T&)        the value onto the stack
//   static T Get(lua_State*, int index)           the argument at index (throws ArgumentError)
//   static bool Is(lua_State*, int index)         whether the value fits T (overload choice)
//   static std::string Name()                     the type as `quill api` prints it
// Arguments that are references to exposed classes are read through ArgOf<T> below.

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "lua/ClassRegistry.h"
#include "lua/Ref.h"
#include "lua/ScriptError.h"

namespace quill::lua {

// Several results from one bound function, e.g. for out-parameters.
template <class... T>
using Results = std::tuple<T...>;

[[noreturn]] void ThrowArgument(lua_State* L, int index, const std::string& expected);
// For an item of a table argument: names the argument and the item's index.
[[noreturn]] void ThrowArgumentItem(lua_State* L, int index, std::size_t item,
                                    const std::string& expected, const std::string& problem);
// The script name of the class registered under `key`, else the readable C++ name.
std::string ClassNameOf(lua_State* L, const void* key, const char* typeName);
// "(string, Vector3)": the types of the values from `first` to the top, for messages.
std::string GivenTypes(lua_State* L, int first);
// A signature or type text with every "@<C++ type name>" replaced by the script's name.
std::string ReadableForm(lua_State* L, const std::string& form);
// Pushes "file:line: " of the script that called into the host ("" when there is none).
void PushScriptWhere(lua_State* L);

// Types whose objects outlive every Lua state (process-wide services) may be handed to
// scripts as plain borrowed pointers; mark them with QUILL_LUA_OUTLIVES_STATES(Type) in the
// binding file. Any other object crosses as an engine handle or as a script-owned value.
template <class T>
struct OutlivesLuaStates : std::false_type {};

// The primary template serves the exposed classes; every other type has a specialisation.
template <class T, class Enable = void>
struct Convert;

// --- booleans, numbers, enums ---------------------------------------------------------

template <>
struct Convert<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TBOOLEAN) return lua_toboolean(L, i) != 0;
    if (t == LUA_TNIL || t == LUA_TNONE) return false;
    ThrowArgument(L, i, "boolean");
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static std::string Name() { return "bool"; }
};

// A number as T: integers toward zero, as a C cast does, but never wrapping (false when it
// does not fit, or is NaN); floating-point types take any number.
template <class T>
bool NumberTo(lua_Number n, T& out) {
  if constexpr (std::is_integral_v<T>) {
    // Both bounds are exact (0 or powers of two); lo - 1 is not for 64 bits, where it rounds
    // to lo, which itself fits.
    constexpr auto lo = static_cast<lua_Number>(std::numeric_limits<T>::min());
    constexpr auto hi = static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0;  // exclusive
    if (!(n < hi && (n > lo - 1.0 || n == lo))) return false;  // NaN fails too
  }
  out = static_cast<T>(n);
  return true;
}

// Every integer up to this magnitude is exact in a lua_Number.
inline constexpr lua_Number kExactInDouble = 9007199254740992.0;  // 2^53

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int i) {
    const int type = lua_type(L, i);
    if (type == LUA_TNUMBER) return FromNumber(L, i, lua_tonumber(L, i));
    if (type == LUA_TSTRING) {
      // Numeric texts, as Lua's own arithmetic reads them; decimal ones exactly, as a long's
      // digits may be more than a double keeps.
      size_t len = 0;
      const char* s = lua_tolstring(L, i, &len);
      if (auto v = Parse(std::string_view(s, len))) return *v;
      int isNumber = 0;
      const lua_Number n = lua_tonumberx(L, i, &isNumber);
      if (isNumber) return FromNumber(L, i, n);
    }
    ThrowArgument(L, i, Name());
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static std::string Name() {
    if constexpr (std::is_signed_v<T>)
      return sizeof(T) == 8 ? "long" : "int";
    else
      return sizeof(T) == 8 ? "ulong" : (sizeof(T) == 1 ? "byte" : "uint");
  }

 private:
  static T FromNumber(lua_State* L, int i, lua_Number n) {
    T v;
    if (!NumberTo(n, v)) ThrowArgument(L, i, Name() + " in range");
    return v;
  }
  static std::optional<T> Parse(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string text(s);
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
      long long v = std::strtoll(text.c_str(), &end, 10);
      if (errno || *end || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return std::nullopt;
      return static_cast<T>(v);
    } else {
      if (text[0] == '-') return std::nullopt;
      unsigned long long v = std::strtoull(text.c_str(), &end, 10);
      if (errno || *end || v > std::numeric_limits<T>::max()) return std::nullopt;
      return static_cast<T>(v);
    }
  }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int i) {
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, i, &isNumber);  // numbers and numeric texts
    if (isNumber) return static_cast<T>(n);
    ThrowArgument(L, i, "number");
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static std::string Name() { return sizeof(T) == 4 ? "float" : "double"; }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Push(lua_State* L, T v) { Convert<U>::Push(L, static_cast<U>(v)); }
  static T Get(lua_State* L, int i) { return static_cast<T>(Convert<U>::Get(L, i)); }
  static bool Is(lua_State* L, int i) { return Convert<U>::Is(L, i); }
  static std::string Name() { return "enum"; }
};

// --- strings and bytes ------------------------------------------------------------------

template <>
struct Convert<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  // nil reads as the empty text: scripts pass nil where the host's callers passed null.
  static std::string Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
      size_t len = 0;
      const char* s = lua_tolstring(L, i, &len);
      return std::string(s, len);
    }
    if (t == LUA_TNIL || t == LUA_TNONE) return std::string();
    ThrowArgument(L, i, "string");
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name() { return "string"; }
};

template <>
struct Convert<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  // The view stays valid while the argument is on the stack, that is, for the call.
  static std::string_view Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
      size_t len = 0;
      const char* s = lua_tolstring(L, i, &len);
      return std::string_view(s, len);
    }
    if (t == LUA_TNIL || t == LUA_TNONE) return std::string_view();
    ThrowArgument(L, i, "string");
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Name() { return "string"; }
};

template <>
struct Convert<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
  static std::string Name() { return "string"; }
};
template <std::size_t N>
struct Convert<char[N]> : Convert<const char*> {};

// Byte arrays cross as Lua strings, embedded zeros kept.
template <>
struct Convert<std::vector<std::uint8_t>> {
  static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static std::vector<std::uint8_t> Get(lua_State* L, int i) {
    std::string_view s = Convert<std::string_view>::Get(L, i);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_isnil(L, i); }
  static std::string Name() { return "bytes"; }
};

// --- references -------------------------------------------------------------------------

template <>
struct Convert<Value> {
  static void Push(lua_State* L, const Value& v) { v.Push(L); }
  static Value Get(lua_State* L, int i) { return Value(L, i); }
  static bool Is(lua_State*, int) { return true; }
  static std::string Name() { return "any"; }
};

template <>
struct Convert<Function> {
  static void Push(lua_State* L, const Function& v) { v.Push(L); }
  static Function Get(lua_State* L, int i) {
    if (lua_isfunction(L, i)) return Function(L, i);
    if (lua_isnoneornil(L, i)) return Function();
    ThrowArgument(L, i, "function");
  }
  static bool Is(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnil(L, i); }
  static std::string Name() { return "function"; }
};

template <>
struct Convert<Table> {
  static void Push(lua_State* L, const Table& v) { v.Push(L); }
  static Table Get(lua_State* L, int i) {
    if (lua_istable(L, i)) return Table(L, i);
    if (lua_isnoneornil(L, i)) return Table();
    ThrowArgument(L, i, "table");
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i) || lua_isnil(L, i); }
  static std::string Name() { return "table"; }
};

// --- containers -------------------------------------------------------------------------

template <class T>
struct Convert<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      Convert<T>::Push(L, *v);
    else
      lua_pushnil(L);
  }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Convert<T>::Get(L, i);
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Convert<T>::Is(L, i); }
  static std::string Name() { return Convert<T>::Name() + "?"; }
};

template <class T>
struct Convert<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t k = 0; k < v.size(); ++k) {
      Convert<T>::Push(L, v[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }
  static std::vector<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    if (!lua_istable(L, i)) ThrowArgument(L, i, Name());
    int abs = i > 0 ? i : lua_gettop(L) + i + 1;
    const std::size_t n = CheckedLength(L, i, abs);
    std::vector<T> out;
    out.reserve(n);
    for (std::size_t k = 1; k <= n; ++k) {
      lua_rawgeti(L, abs, static_cast<int>(k));
      try {
        out.push_back(Convert<T>::Get(L, -1));
      } catch (const ArgumentError&) {
        Box* box = ToBox(L, -1);
        std::string got = box ? box->cls->name : std::string(luaL_typename(L, -1));
        lua_pop(L, 1);
        ThrowArgumentItem(L, i, k, Name(), "is " + got);
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static bool Is(lua_State* L, int i) { return lua_istable(L, i) || lua_isnil(L, i); }
  static std::string Name() { return Convert<T>::Name() + "[]"; }

 private:
  // An array is keys 1..n and nothing else: a hole ({"a", nil, "c"}) or a named key would
  // otherwise be cut or dropped without a word, and the host would act on part of the data.
  static std::size_t CheckedLength(lua_State* L, int i, int abs) {
    std::size_t count = 0;
    lua_Number highest = 0;
    lua_pushnil(L);
    while (lua_next(L, abs)) {
      lua_pop(L, 1);
      const bool index = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) >= 1 &&
                         lua_tonumber(L, -1) == std::floor(lua_tonumber(L, -1)) &&
                         lua_tonumber(L, -1) < 2147483648.0;
      if (!index) {
        std::string key = lua_type(L, -1) == LUA_TSTRING
                              ? "\"" + std::string(lua_tostring(L, -1)) + "\""
                              : luaL_typename(L, -1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
          lua_pushvalue(L, -1);
          key = lua_tostring(L, -1);
          lua_pop(L, 1);
        }
        lua_pop(L, 1);
        ThrowArgumentItem(L, i, 0, Name(), "has the key " + key + ", which is no array index");
      }
      highest = std::max(highest, lua_tonumber(L, -1));
      ++count;
    }
    const auto n = static_cast<std::size_t>(highest);
    if (count != n) {
      std::size_t hole = 1;
      for (; hole <= n; ++hole) {
        lua_rawgeti(L, abs, static_cast<int>(hole));
        const bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing) break;
      }
      ThrowArgumentItem(L, i, hole, Name(), "is nil, a hole before index " + std::to_string(n));
    }
    return n;
  }
};

template <class T>
struct Convert<std::map<std::string, T>> {
  static void Push(lua_State* L, const std::map<std::string, T>& v) {
    lua_createtable(L, 0, static_cast<int>(v.size()));
    for (const auto& [key, value] : v) {
      lua_pushlstring(L, key.data(), key.size());
      Convert<T>::Push(L, value);
      lua_rawset(L, -3);
    }
  }
  static std::string Name() { return "table"; }
};

// --- Lua functions as C++ callbacks -----------------------------------------------------

template <class R, class... A>
struct Convert<std::function<R(A...)>> {
  // The callback keeps a reference to the function; once the state closes, the callback
  // does nothing and returns R's default value, so a host object that outlives a state
  // reset never calls into a dead state.
  static std::function<R(A...)> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    if (!lua_isfunction(L, i)) ThrowArgument(L, i, "function");
    return [fn = Function(L, i)](A... args) -> R {
      if (!fn.Valid()) {
        if constexpr (std::is_void_v<R>)
          return;
        else
          return R{};
      }
      if constexpr (std::is_void_v<R>)
        fn.Call(args...);
      else
        return fn.template Invoke<R>(args...);
    };
  }
  static bool Is(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnil(L, i); }
  static std::string Name() { return "function"; }
};

// --- exposed classes --------------------------------------------------------------------

template <class T>
inline constexpr bool kIsEngineObject = std::is_base_of_v<engine::Object, T>;

// Pushes an object of an exposed class: engine objects as checked handles (by their most
// derived exposed class), others as borrowed pointers. nullptr pushes nil.
template <class T>
void PushObject(lua_State* L, T* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  ClassRegistry* registry = ClassRegistry::From(L);
  const ClassInfo* cls = nullptr;
  // Engine objects are found again by id, so they can be shown as their most derived
  // exposed class; other objects keep the pointer type they were pushed with.
  if constexpr (kIsEngineObject<T>) cls = registry->FindByType(typeid(*object));
  if (!cls) cls = registry->Find(KeyOf<T>());
  if (!cls)
    throw std::logic_error("class not exposed to scripts: " + DemangledName(typeid(T).name()));
  if constexpr (kIsEngineObject<T>) {
    registry->PushEngineObject(L, object->Id(), *cls);
  } else {
    static_assert(OutlivesLuaStates<T>::value,
                  "only engine objects and types marked QUILL_LUA_OUTLIVES_STATES cross to "
                  "scripts as pointers; return a std::shared_ptr or a value instead");
    Box box;
    box.kind = BoxKind::Borrowed;
    box.cls = cls;
    box.ptr = object;
    registry->PushBox(L, std::move(box));
  }
}

// Pushes a value that Lua owns from now on (shared with C++ holders of the pointer).
template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  ClassRegistry* registry = ClassRegistry::From(L);
  const ClassInfo* cls = registry->Find(KeyOf<T>());
  if (!cls)
    throw std::logic_error("class not exposed to scripts: " + DemangledName(typeid(T).name()));
  Box box;
  box.kind = BoxKind::Owned;
  box.cls = cls;
  box.ptr = const_cast<std::remove_cv_t<T>*>(object.get());
  box.owner = std::move(object);
  registry->PushBox(L, std::move(box));
}

// The object at index as T*, or null for nil and for destroyed engine objects.
// Anything else that is not a T raises an argument error.
template <class T>
T* GetObject(lua_State* L, int i) {
  Box* box = ToBox(L, i);
  if (!box) {
    if (lua_isnoneornil(L, i)) return nullptr;
    ThrowArgument(L, i, ClassNameOf(L, KeyOf<T>(), typeid(T).name()));
  }
  if constexpr (kIsEngineObject<T>) {
    if (box->kind == BoxKind::Engine) {
      if (box->cls->key == KeyOf<T>() || box->cls->IsA(KeyOf<T>()))
        return static_cast<T*>(engine::Object::Find(box->id));
      // An engine base that is not exposed itself takes any engine object of its kind; a
      // destroyed one reads as nil, as it does for exposed classes.
      if (!ClassRegistry::From(L)->Find(KeyOf<T>())) {
        engine::Object* object = engine::Object::Find(box->id);
        if (!object) return nullptr;
        if (T* cast = dynamic_cast<T*>(object)) return cast;
      }
      ThrowArgument(L, i, ClassNameOf(L, KeyOf<T>(), typeid(T).name()));
    }
  }
  void* p = box->cls->key == KeyOf<T>() ? box->ptr : UpcastTo(*box, KeyOf<T>());
  if (!p) ThrowArgument(L, i, ClassNameOf(L, KeyOf<T>(), typeid(T).name()));
  return static_cast<T*>(p);
}

template <class T>
bool IsObject(lua_State* L, int i) {
  if (lua_isnil(L, i)) return true;
  Box* box = ToBox(L, i);
  if (!box) return false;
  if (box->cls->IsA(KeyOf<T>())) return true;
  if constexpr (kIsEngineObject<T>) {
    if (box->kind == BoxKind::Engine && !ClassRegistry::From(L)->Find(KeyOf<T>())) {
      engine::Object* object = engine::Object::Find(box->id);
      return !object || dynamic_cast<T*>(object) != nullptr;
    }
  }
  return false;
}

// A live object or an error: for parameters that cannot be null (references, self).
template <class T>
T& GetLiveObject(lua_State* L, int i) {
  T* object = GetObject<T>(L, i);
  if (!object) {
    std::string name = ClassNameOf(L, KeyOf<T>(), typeid(T).name());
    if (ToBox(L, i)) throw ArgumentError(name + " has been destroyed");
    ThrowArgument(L, i, name);
  }
  return *object;
}

template <class T, class Enable>
struct Convert {
  static_assert(std::is_class_v<T>, "no conversion between this type and Lua");
  using Exposed = void;
  // Returned by value: copied into a script-owned box.
  static void Push(lua_State* L, const T& v) { PushShared<T>(L, std::make_shared<T>(v)); }
  static void Push(lua_State* L, T&& v) { PushShared<T>(L, std::make_shared<T>(std::move(v))); }
  static T& Get(lua_State* L, int i) { return GetLiveObject<T>(L, i); }
  static bool Is(lua_State* L, int i) {
    Box* box = ToBox(L, i);
    return box && box->cls->IsA(KeyOf<T>());
  }
  static std::string Name() { return "@" + std::string(typeid(T).name()); }
};

template <class T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
  static void Push(lua_State* L, T* v) {
    PushObject<std::remove_cv_t<T>>(L, const_cast<std::remove_cv_t<T>*>(v));
  }
  static T* Get(lua_State* L, int i) { return GetObject<std::remove_cv_t<T>>(L, i); }
  static bool Is(lua_State* L, int i) { return IsObject<std::remove_cv_t<T>>(L, i); }
  static std::string Name() { return "@" + std::string(typeid(std::remove_cv_t<T>).name()); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
  static void Push(lua_State* L, const std::shared_ptr<T>& v) { PushShared<T>(L, v); }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    T* raw = GetObject<T>(L, i);
    if (!raw) return nullptr;
    Box* box = ToBox(L, i);
    if (box->kind != BoxKind::Owned)
      ThrowArgument(L, i, "script-owned " + ClassNameOf(L, KeyOf<T>(), typeid(T).name()));
    return std::shared_ptr<T>(box->owner, raw);
  }
  static bool Is(lua_State* L, int i) { return IsObject<T>(L, i); }
  static std::string Name() { return "@" + std::string(typeid(T).name()); }
};

template <class T>
struct Convert<engine::Handle<T>> {
  static void Push(lua_State* L, const engine::Handle<T>& v) { PushObject<T>(L, v.Get()); }
  static engine::Handle<T> Get(lua_State* L, int i) {
    return engine::Handle<T>(GetObject<T>(L, i));
  }
  static bool Is(lua_State* L, int i) { return IsObject<T>(L, i); }
  static std::string Name() { return "@" + std::string(typeid(T).name()); }
};

// --- argument reading -------------------------------------------------------------------

template <class A>
using Bare = std::remove_cv_t<std::remove_reference_t<A>>;

// How a parameter of type A is held while the call runs: references to exposed classes as
// std::reference_wrapper, everything else by value.
template <class A, class Enable = void>
struct ArgOf {
  using Held = Bare<A>;
  static Held Get(lua_State* L, int i) { return Convert<Held>::Get(L, i); }
  static bool Is(lua_State* L, int i) { return Convert<Held>::Is(L, i); }
  static std::string Name() { return Convert<Held>::Name(); }
};

template <class T>
inline constexpr bool kIsExposed = requires {
  typename Convert<T>::Exposed;
};

// References to exposed classes bind to the object itself.
template <class A>
struct ArgOf<A, std::enable_if_t<std::is_reference_v<A> && kIsExposed<Bare<A>>>> {
  using T = std::remove_reference_t<A>;
  using Held = std::reference_wrapper<T>;
  static Held Get(lua_State* L, int i) {
    return std::ref(static_cast<T&>(GetLiveObject<Bare<A>>(L, i)));
  }
  static bool Is(lua_State* L, int i) { return Convert<Bare<A>>::Is(L, i); }
  static std::string Name() { return Convert<Bare<A>>::Name(); }
};

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// Pushes a result; a tuple pushes each element. Returns the number of values pushed.
template <class R>
int PushResult(lua_State* L, R&& value) {
  using T = Bare<R>;
  if constexpr (IsTuple<T>::value) {
    std::apply([L](auto&... v) { (Convert<Bare<decltype(v)>>::Push(L, v), ...); }, value);
    return static_cast<int>(std::tuple_size_v<T>);
  } else {
    Convert<T>::Push(L, std::forward<R>(value));
    return 1;
  }
}

template <class T>
void Push(lua_State* L, const T& value) {
  Convert<Bare<T>>::Push(L, value);
}

// --- the templates of Ref.h ---------------------------------------------------------------

// Restores the stack top when it goes out of scope, also when a conversion throws.
class StackRestore {
 public:
  explicit StackRestore(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackRestore() { lua_settop(L_, top_); }
  StackRestore(const StackRestore&) = delete;
  StackRestore& operator=(const StackRestore&) = delete;

 private:
  lua_State* L_;
  int top_;
};

template <class T>
T Value::As() const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  StackRestore restore(L);
  Push(L);
  if constexpr (kIsExposed<T>)
    return Convert<T>::Get(L, -1);  // a copy of the object
  else
    return Convert<T>::Get(L, -1);
}

template <class... A>
void Function::Call(const A&... args) const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  StackRestore restore(L);
  Push(L);
  (lua::Push(L, args), ...);
  ProtectedCall(L, static_cast<int>(sizeof...(A)), 0);
}

template <class R, class... A>
R Function::Invoke(const A&... args) const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  StackRestore restore(L);
  Push(L);
  (lua::Push(L, args), ...);
  ProtectedCall(L, static_cast<int>(sizeof...(A)), 1);
  return Convert<Bare<R>>::Get(L, -1);
}

template <class... A>
std::vector<Value> Function::CallMulti(const A&... args) const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  StackRestore restore(L);
  int top = lua_gettop(L);
  Push(L);
  (lua::Push(L, args), ...);
  ProtectedCall(L, static_cast<int>(sizeof...(A)), LUA_MULTRET);
  std::vector<Value> results;
  for (int i = top + 1; i <= lua_gettop(L); ++i) results.emplace_back(L, i);
  return results;
}

template <class... A>
void Table::CallField(std::string_view key, const A&... args) const {
  lua_State* L = State();
  if (!L) return;
  const int base = lua_gettop(L) + 1;
  const int pushed = PrepareCallField(L, *this, key);
  if (pushed == kNothingToCall) return;
  (lua::Push(L, args), ...);
  FinishCallField(L, base, pushed + static_cast<int>(sizeof...(A)));
}

template <class T>
void Table::Set(const std::string& key, const T& value) const {
  lua_State* L = State();
  if (!L) throw StateClosedError();
  StackRestore restore(L);
  Push(L);
  lua_pushlstring(L, key.data(), key.size());
  lua::Push(L, value);
  lua_rawset(L, -3);
}

}  // namespace quill::lua
