#pragma once
// Calling C++ callables from Lua: reading the arguments, choosing among overloads,
// filling default arguments and pushing the results. Every bound function is a C closure
// whose first upvalue holds the callable; C++ exceptions become Lua errors only after the
// catch block has been left.

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/Convert.h"

namespace quill::lua {

// --- signatures ---------------------------------------------------------------------------

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};  // lambdas and functors

template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr std::size_t kArity = sizeof...(A);
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (*)(A...)> {};

// A member function pointer as a callable whose first parameter is the object.
template <class T, class PM>
struct MemberCall;
template <class T, class C, class R, class... A>
struct MemberCall<T, R (C::*)(A...)> {
  R (C::*pm)(A...);
  R operator()(T& self, A... args) const { return (self.*pm)(std::forward<A>(args)...); }
};
template <class T, class C, class R, class... A>
struct MemberCall<T, R (C::*)(A...) const> {
  R (C::*pm)(A...) const;
  R operator()(T& self, A... args) const { return (self.*pm)(std::forward<A>(args)...); }
};
template <class T, class C, class R, class... A>
struct MemberCall<T, R (C::*)(A...) noexcept> {
  R (C::*pm)(A...) noexcept;
  R operator()(T& self, A... args) const { return (self.*pm)(std::forward<A>(args)...); }
};
template <class T, class C, class R, class... A>
struct MemberCall<T, R (C::*)(A...) const noexcept> {
  R (C::*pm)(A...) const noexcept;
  R operator()(T& self, A... args) const { return (self.*pm)(std::forward<A>(args)...); }
};

// A member function named at compile time: `Direct<&ByteBuffer::WriteInt>()` registers as
// `&ByteBuffer::WriteInt` does, but is called directly (and may be inlined into the binding),
// where a member function pointer kept at run time is called through the pointer. For the
// members scripts call most (a packet's field reads and writes).
template <auto PM>
struct Direct {
  static_assert(std::is_member_function_pointer_v<decltype(PM)>, "Direct takes a member function");
  static constexpr auto kMember = PM;
};

template <class T, auto PM, class P = std::remove_cv_t<decltype(PM)>>
struct DirectCall;
template <class T, auto PM, class C, class R, class... A>
struct DirectCall<T, PM, R (C::*)(A...)> {
  R operator()(T& self, A... args) const { return (self.*PM)(std::forward<A>(args)...); }
};
template <class T, auto PM, class C, class R, class... A>
struct DirectCall<T, PM, R (C::*)(A...) const> {
  R operator()(T& self, A... args) const { return (self.*PM)(std::forward<A>(args)...); }
};
template <class T, auto PM, class C, class R, class... A>
struct DirectCall<T, PM, R (C::*)(A...) noexcept> {
  R operator()(T& self, A... args) const { return (self.*PM)(std::forward<A>(args)...); }
};
template <class T, auto PM, class C, class R, class... A>
struct DirectCall<T, PM, R (C::*)(A...) const noexcept> {
  R operator()(T& self, A... args) const { return (self.*PM)(std::forward<A>(args)...); }
};

template <class F>
inline constexpr bool kIsDirect = false;
template <auto PM>
inline constexpr bool kIsDirect<Direct<PM>> = true;

// Turns a member function of T (or of a base of T), as a pointer or Direct, into a callable
// with an explicit object parameter; anything else is taken as it is.
template <class T, class F>
auto AsCallable(F f) {
  if constexpr (std::is_member_function_pointer_v<F>)
    return MemberCall<T, F>{f};
  else if constexpr (kIsDirect<F>)
    return DirectCall<T, F::kMember>{};
  else
    return f;
}

// --- default arguments --------------------------------------------------------------------

template <class F, class... D>
struct Defaulted {
  F f;
  std::tuple<D...> defaults;
};

// f with its trailing parameters defaulted: WithDefaults(&Buffer::Pad, 4).
template <class F, class... D>
Defaulted<F, D...> WithDefaults(F f, D... defaults) {
  return {f, std::tuple<D...>(std::move(defaults)...)};
}

// How many of the last parameters are std::optional: scripts may leave them out, as Lua
// functions let them (SendPacket(cmd, body, socketType) without reply ids).
template <class T>
struct IsOptionalArg : std::false_type {};
template <class T>
struct IsOptionalArg<std::optional<T>> : std::true_type {};
template <class Args>
constexpr std::size_t TrailingOptionals() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr bool optional[] = {false,
                                 IsOptionalArg<Bare<std::tuple_element_t<I, Args>>>::value...};
    std::size_t n = 0;
    for (std::size_t i = sizeof...(I); i > 0 && optional[i]; --i) ++n;
    return n;
  }
  (std::make_index_sequence<std::tuple_size_v<Args>>());
}

template <class F>
struct CallTraits {
  using Sig = Signature<F>;
  static constexpr std::size_t kMax = Sig::kArity;
  static constexpr std::size_t kMin = Sig::kArity - TrailingOptionals<typename Sig::Args>();
};
template <class F, class... D>
struct CallTraits<Defaulted<F, D...>> {
  using Sig = Signature<F>;
  static constexpr std::size_t kMax = Sig::kArity;
  static constexpr std::size_t kMin =
      Sig::kArity - std::max(sizeof...(D), TrailingOptionals<typename Sig::Args>());
};

template <class F>
const F& Target(const F& f) {
  return f;
}
template <class F, class... D>
const F& Target(const Defaulted<F, D...>& d) {
  return d.f;
}

// --- calling ----------------------------------------------------------------------------

template <class Args, std::size_t I>
using ArgAt = ArgOf<std::tuple_element_t<I, Args>>;

template <class C, std::size_t I>
auto ReadArg(lua_State* L, int first, int given, const C& callable) {
  using Args = typename CallTraits<C>::Sig::Args;
  using Held = typename ArgAt<Args, I>::Held;
  if (static_cast<int>(I) < given) return ArgAt<Args, I>::Get(L, first + static_cast<int>(I));
  if constexpr (requires { callable.defaults; }) {
    constexpr std::size_t kFirstDefault =
        CallTraits<C>::Sig::kArity -
        std::tuple_size_v<std::remove_cvref_t<decltype(callable.defaults)>>;
    if constexpr (I >= kFirstDefault) return Held(std::get<I - kFirstDefault>(callable.defaults));
  }
  // A missing argument reads as nil, which every conversion either accepts or rejects
  // with a clear message.
  return ArgAt<Args, I>::Get(L, first + static_cast<int>(I));
}

template <class C, std::size_t... I>
int CallWithArgs(lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] int given,
                 const C& callable, std::index_sequence<I...>) {
  using Sig = typename CallTraits<C>::Sig;
  // Braced initialisation reads the arguments left to right.
  std::tuple<typename ArgAt<typename Sig::Args, I>::Held...> args{
      ReadArg<C, I>(L, first, given, callable)...};
  if constexpr (std::is_void_v<typename Sig::Result>) {
    std::apply(Target(callable), std::move(args));
    return 0;
  } else {
    return PushResult(L, std::apply(Target(callable), std::move(args)));
  }
}

template <class C>
int CallFromStack(lua_State* L, int first, const C& callable) {
  using Sig = typename CallTraits<C>::Sig;
  int given = lua_gettop(L) - first + 1;
  if (given < 0) given = 0;
  return CallWithArgs(L, first, given, callable, std::make_index_sequence<Sig::kArity>());
}

// Whether the values on the stack from `first` fit C: count and types.
template <class C>
bool Fits(lua_State* L, int first) {
  using Sig = typename CallTraits<C>::Sig;
  int given = lua_gettop(L) - first + 1;
  if (given < static_cast<int>(CallTraits<C>::kMin) ||
      given > static_cast<int>(CallTraits<C>::kMax))
    return false;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((static_cast<int>(I) >= given ||
             ArgAt<typename Sig::Args, I>::Is(L, first + static_cast<int>(I))) &&
            ...);
  }
  (std::make_index_sequence<Sig::kArity>());
}

template <class C>
std::string Form(std::size_t skip = 0) {
  using Sig = typename CallTraits<C>::Sig;
  std::string text = "(";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t index = 0;
    [[maybe_unused]] auto add = [&](std::string name) {
      if (index++ < skip) return;
      if (text.size() > 1) text += ", ";
      if (index > CallTraits<C>::kMin) name += " = default";
      text += name;
    };
    (add(ArgAt<typename Sig::Args, I>::Name()), ...);
  }
  (std::make_index_sequence<Sig::kArity>());
  text += ")";
  using R = typename Sig::Result;
  if constexpr (!std::is_void_v<R>) {
    if constexpr (IsTuple<Bare<R>>::value) {
      text += " -> ";
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t n = 0;
        ((text += (n++ ? ", " : "") + Convert<Bare<std::tuple_element_t<I, Bare<R>>>>::Name()),
         ...);
      }
      (std::make_index_sequence<std::tuple_size_v<Bare<R>>>());
    } else {
      text += " -> " + Convert<Bare<R>>::Name();
    }
  }
  return text;
}

// Several callables under one name: the first whose argument count and types fit runs.
template <class... C>
struct OverloadSet {
  std::tuple<C...> candidates;
};

// "@<type>" in a form names an exposed class by its C++ type; this gives its script name.
std::string ReadableForm(lua_State* L, const std::string& form);

template <class... C>
int CallOverload(lua_State* L, int first, const OverloadSet<C...>& set, const std::string& name,
                 std::size_t skip) {
  int results = -1;
  std::apply(
      [&](const auto&... c) {
        ((results < 0 && Fits<Bare<decltype(c)>>(L, first) ? (results = CallFromStack(L, first, c))
                                                           : 0),
         ...);
      },
      set.candidates);
  if (results < 0) {
    std::string forms;
    std::apply(
        [&](const auto&... c) { ((forms += "\n  " + name + Form<Bare<decltype(c)>>(skip)), ...); },
        set.candidates);
    throw ArgumentError("no form of " + name + " takes " + GivenTypes(L, first) +
                        "; the forms are:" + ReadableForm(L, forms));
  }
  return results;
}

// The stored callable with the name it is bound under (for messages).
template <class C>
struct Bound {
  C callable;
  std::string name;
  std::size_t skip = 0;  // leading parameters not shown in messages (a method's object)
  // A member's (see PushMember): its class and that class's box metatable, by address.
  const ClassInfo* owner = nullptr;
  const void* metatable = nullptr;
};

template <class C>
int Dispatch(lua_State* L, const Bound<C>& bound) {
  return CallFromStack(L, 1, bound.callable);
}
template <class... C>
int Dispatch(lua_State* L, const Bound<OverloadSet<C...>>& bound) {
  return CallOverload(L, 1, bound.callable, bound.name, bound.skip);
}

template <class B>
int Thunk(lua_State* L) {
  const auto& bound = *static_cast<const B*>(lua_touserdata(L, lua_upvalueindex(1)));
  {
    try {
      return Dispatch(L, bound);
    } catch (const std::exception& e) {
      // The message names the script line that made the call, as Lua's own errors do.
      PushScriptWhere(L);
      lua_pushstring(L, e.what());
      lua_concat(L, 2);
    }
    // Anything else (a Lua error unwinding through us) goes on unwinding untouched.
  }
  return lua_error(L);
}

template <class B>
int DestroyBound(lua_State* L) {
  static_cast<B*>(lua_touserdata(L, 1))->~B();
  return 0;
}

// Pushes a userdata holding `bound` (destroyed with it).
template <class B>
void PushBoundData(lua_State* L, B&& bound) {
  using Stored = Bare<B>;
  void* memory = lua_newuserdata(L, sizeof(Stored));
  new (memory) Stored(std::forward<B>(bound));
  if constexpr (!std::is_trivially_destructible_v<Stored>) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &DestroyBound<Stored>);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
  }
}

// Pushes a C closure that calls `bound`; the closure owns it.
template <class B>
void PushBound(lua_State* L, B&& bound) {
  PushBoundData(L, std::forward<B>(bound));
  lua_pushcclosure(L, &Thunk<Bare<B>>, 1);
}

// --- methods ------------------------------------------------------------------------------
//
// Script-to-host calls on an object are the hottest path of the binding layer, so a member
// whose first parameter is its own class's object (a method, a property's getter or setter)
// knows that class's box metatable by address (the registry holds it, so the address stays
// its own while the state lives). When self carries exactly that metatable it is one of the
// class's own boxes, so the object is read straight from it: only the binding layer gives a
// box metatable to a userdata (scripts can give it to a table, which holds no box, and
// debug.setmetatable refuses it; the box's class is compared all the same, as the fast path
// does). Anything else (an object of a derived class, a destroyed
// one, a table, a foreign value, an unusual argument) takes the full path of Thunk, which
// reads everything again and gives the usual refusals.

// Parameters the quick call reads itself, in one or two API calls, to the value the full path
// reads (Convert.h); whatever it does not take (nil for a text, a big long, every refusal) is
// left to the full path.
template <class A, class Enable = void>
struct QuickArg {
  static constexpr bool kOk = false;
};
template <class A>
struct QuickArg<A, std::enable_if_t<std::is_arithmetic_v<A> && !std::is_same_v<A, bool>>> {
  static constexpr bool kOk = true;
  static bool Read(lua_State* L, int i, A& out) {
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, i, &isNumber);  // numbers and numeric texts
    if (!isNumber) return false;
    if constexpr (std::is_integral_v<A> && sizeof(A) == 8) {
      // A text may hold more digits than a double keeps: the full path reads it exactly.
      if (std::fabs(n) >= kExactInDouble) return false;
    }
    return NumberTo(n, out);
  }
};
template <class A>
struct QuickArg<A, std::enable_if_t<std::is_enum_v<A>>> {
  static constexpr bool kOk = QuickArg<std::underlying_type_t<A>>::kOk;
  static bool Read(lua_State* L, int i, A& out) {
    std::underlying_type_t<A> v;
    if (!QuickArg<std::underlying_type_t<A>>::Read(L, i, v)) return false;
    out = static_cast<A>(v);
    return true;
  }
};
template <>
struct QuickArg<bool> {
  static constexpr bool kOk = true;
  static bool Read(lua_State* L, int i, bool& out) {
    out = lua_toboolean(L, i) != 0;  // false for false, nil and no value, as the full path
    return !out || lua_type(L, i) == LUA_TBOOLEAN;
  }
};
template <class A>
struct QuickArg<
    A, std::enable_if_t<std::is_same_v<A, std::string> || std::is_same_v<A, std::string_view>>> {
  static constexpr bool kOk = true;
  static bool Read(lua_State* L, int i, A& out) {
    size_t len = 0;
    const char* s = lua_tolstring(L, i, &len);  // texts and numbers, as the full path
    if (!s) return false;
    out = A(s, len);
    return true;
  }
};

// Whether callable C is a method of its first parameter's class, and whether every other
// parameter is one the quick call reads.
template <class C, class Args = typename CallTraits<C>::Sig::Args>
struct MethodShape {
  static constexpr bool kSelf = false;
  static constexpr bool kQuick = false;
};
template <class C, class S, class... A>
struct MethodShape<C, std::tuple<S, A...>> {
  using Self = Bare<S>;
  static constexpr bool kSelf = std::is_lvalue_reference_v<S> && kIsExposed<Self>;
  static constexpr bool kQuick =
      kSelf && CallTraits<C>::kMin == CallTraits<C>::kMax && (QuickArg<Bare<A>>::kOk && ...);
};

// Self's box when self is a box of the member's own class, else null. A box found leaves
// its metatable on the stack (the caller pops it or pushes above it).
template <class C>
const Box* OwnBox(lua_State* L, const Bound<C>& bound) {
  if (!lua_getmetatable(L, 1)) return nullptr;
  if (lua_topointer(L, -1) == bound.metatable) {
    const auto* box = static_cast<const Box*>(lua_touserdata(L, 1));
    if (box && box->cls == bound.owner) return box;
  }
  lua_settop(L, -2);
  return nullptr;
}

// The object of a box of T's own class, or null when it is gone.
template <class T>
T* OwnObject(const Box& box) {
  if (box.kind == BoxKind::Engine) {
    if constexpr (kIsEngineObject<T>)
      return static_cast<T*>(engine::Object::Find(box.id));
    else
      return nullptr;
  }
  return static_cast<T*>(box.ptr);
}

template <class C, class T, class... Held>
int CallOn(lua_State* L, const C& callable, T& self, std::tuple<Held...>&& args) {
  using R = typename CallTraits<C>::Sig::Result;
  auto call = [&](auto&&... a) -> decltype(auto) {
    return Target(callable)(self, std::forward<decltype(a)>(a)...);
  };
  if constexpr (std::is_void_v<R>) {
    std::apply(call, std::move(args));
    return 0;
  } else {
    return PushResult(L, std::apply(call, std::move(args)));
  }
}

// Every parameter after self is a quick one: they are read first (reading has no effect on
// the stack), then self, whose metatable stays below the results.
template <class C, std::size_t... I>
int QuickMethodCall(lua_State* L, const Bound<C>& bound, std::index_sequence<I...>) {
  using Args = typename CallTraits<C>::Sig::Args;
  using T = typename MethodShape<C>::Self;
  std::tuple<Bare<std::tuple_element_t<I + 1, Args>>...> args;
  if ((QuickArg<Bare<std::tuple_element_t<I + 1, Args>>>::Read(L, static_cast<int>(I) + 2,
                                                               std::get<I>(args)) &&
       ...)) {
    if (const Box* box = OwnBox(L, bound)) {
      if (T* self = OwnObject<T>(*box)) return CallOn(L, bound.callable, *self, std::move(args));
      lua_settop(L, -2);
    }
  }
  return Dispatch(L, bound);
}

// Other parameters are read as the full path reads them, once self is known.
template <class C, std::size_t... I>
int MethodCallWithSelf(lua_State* L, const Bound<C>& bound, std::index_sequence<I...>) {
  using Args = typename CallTraits<C>::Sig::Args;
  using T = typename MethodShape<C>::Self;
  const Box* box = OwnBox(L, bound);
  if (!box) return Dispatch(L, bound);
  lua_settop(L, -2);
  T* self = OwnObject<T>(*box);
  if (!self) return Dispatch(L, bound);
  int given = 0;
  if constexpr (requires { bound.callable.defaults; }) given = lua_gettop(L);
  std::tuple<typename ArgAt<Args, I + 1>::Held...> args{
      ReadArg<C, I + 1>(L, 1, given, bound.callable)...};
  return CallOn(L, bound.callable, *self, std::move(args));
}

template <class B>
int MethodThunk(lua_State* L) {
  const auto& bound = *static_cast<const B*>(lua_touserdata(L, lua_upvalueindex(1)));
  {
    try {
      using C = decltype(bound.callable);
      constexpr auto kRest = std::make_index_sequence<CallTraits<C>::Sig::kArity - 1>();
      if constexpr (MethodShape<C>::kQuick)
        return QuickMethodCall(L, bound, kRest);
      else
        return MethodCallWithSelf(L, bound, kRest);
    } catch (const std::exception& e) {
      PushScriptWhere(L);
      lua_pushstring(L, e.what());
      lua_concat(L, 2);
    }
  }
  return lua_error(L);
}

// Pushes the closure of a member of `cls` (a method, getter or setter): the quick one above
// when the callable's first parameter is an object of `cls` itself, else the plain one.
template <class C>
void PushMember(lua_State* L, const ClassInfo& cls, Bound<C>&& bound) {
  if constexpr (MethodShape<C>::kSelf) {
    if (KeyOf<typename MethodShape<C>::Self>() == cls.key) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
      bound.owner = &cls;
      bound.metatable = lua_topointer(L, -1);
      lua_pop(L, 1);
      PushBoundData(L, std::move(bound));
      lua_pushcclosure(L, &MethodThunk<Bound<C>>, 1);
      return;
    }
  }
  PushBound(L, std::move(bound));
}

// Pushes one callable, or several as an overload set, as a C closure. `skip` leading
// parameters (a method's object) are left out of messages.
template <class F>
void PushFunction(lua_State* L, const std::string& name, std::size_t skip, F f) {
  PushBound(L, Bound<F>{std::move(f), name, skip});
}
template <class F1, class F2, class... F>
void PushFunction(lua_State* L, const std::string& name, std::size_t skip, F1 f1, F2 f2,
                  F... rest) {
  PushBound(L, Bound<OverloadSet<F1, F2, F...>>{{std::make_tuple(f1, f2, rest...)}, name, skip});
}

// Pushes a member of `cls`: one callable as PushMember does, several as an overload set.
template <class F>
void PushMemberFunction(lua_State* L, const ClassInfo& cls, const std::string& name,
                        std::size_t skip, F f) {
  PushMember(L, cls, Bound<F>{std::move(f), name, skip});
}
template <class F1, class F2, class... F>
void PushMemberFunction(lua_State* L, const ClassInfo&, const std::string& name, std::size_t skip,
                        F1 f1, F2 f2, F... rest) {
  PushFunction(L, name, skip, f1, f2, rest...);
}

// A closure that answers whether the arguments fit C (for constructor chains).
template <class C>
int FitsThunk(lua_State* L) {
  lua_pushboolean(L, Fits<C>(L, 1));
  return 1;
}

}  // namespace quill::lua
