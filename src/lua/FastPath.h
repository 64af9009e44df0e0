#pragma once
// The fast path across the script boundary, for members whose parameters and result are
// numbers, booleans and texts on an exposed object (byte buffers, engine handles, counters).
//
// Such a member gets two functions: the classic C closure of Invoke.h, and a plain C entry
// point that LuaJIT calls through its FFI. Scripts reach neither directly: the member's slot
// holds a small Lua wrapper (made by the binding layer, see FastPath.cpp) that checks the
// object's metatable and the argument types, calls the entry point, and on anything unusual
// calls the classic closure instead, so that every refusal reads exactly as it does on the
// classic path. Inside a compiled trace the whole call is a handful of instructions.
//
// The entry point never throws and never touches the Lua state. A member returning a
// number, a boolean or nothing returns it directly as a double, and NaN with a status in
// fast::g_status when it did not run (so the common case reads no memory afterwards, which
// matters in interpreted code, where each cdata read costs more than the call). A member
// returning a text returns the status, its result in `out`. The statuses:
//   kFastDone      the call ran (a NaN result is the member's own);
//   kFastClassic   it did not run (a destroyed object, a number out of range): the wrapper
//                  repeats the call on the classic path, which raises the usual error;
//   kFastFailed    the C++ code threw; the wrapper raises the message as a Lua error.
// A fast member must not call back into scripts: a call from the host into Lua made while a
// fast call runs is refused with an error (LuaJIT does not allow re-entry from an FFI call).

#include <lua.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/ClassRegistry.h"
#include "lua/Invoke.h"

namespace quill::lua {

enum FastStatus : std::int32_t { kFastDone = 0, kFastClassic = 1, kFastFailed = 2 };

// Where an entry point leaves its result: a number (or a bool as 0/1, or a text's length)
// and a text's bytes, which stay valid until the next fast call.
struct FastOut {
  double value;
  const char* text;
};

// Bookkeeping shared by every entry point (FastPath.cpp).
namespace fast {
// How many fast calls are running (0 or 1: they cannot nest).
extern int g_running;
// The status of the last call that returned NaN.
extern std::int32_t g_status;
void SetError(const char* message) noexcept;
// The text result's storage: returned by pointer, copied into a Lua string by the wrapper.
std::string& TextSlot() noexcept;
}  // namespace fast

// True while a fast member runs; the host's calls into Lua are refused then.
inline bool FastCallRunning() {
  return fast::g_running > 0;
}

// --- which signatures qualify ---------------------------------------------------------------

template <class A>
struct FastParam {
  static constexpr bool kOk = false;
};
template <class A>
requires(std::is_arithmetic_v<A> && !std::is_same_v<A, bool>) struct FastParam<A> {
  static constexpr bool kOk = true;
  static constexpr char kKind = 'n';
  using Raw = std::tuple<double>;
  static constexpr const char* kCType = "double";
  // As Convert<A>::Get reads a number: integers toward zero, never wrapping.
  static bool Read(double n, A& out) { return NumberTo(n, out); }
};
template <>
struct FastParam<bool> {
  static constexpr bool kOk = true;
  static constexpr char kKind = 'b';
  using Raw = std::tuple<bool>;
  static constexpr const char* kCType = "bool";
};
template <class A>
requires(std::is_same_v<A, std::string> ||
         std::is_same_v<A, std::string_view>) struct FastParam<A> {
  static constexpr bool kOk = true;
  static constexpr char kKind = 's';
  using Raw = std::tuple<const char*, std::size_t>;
  static constexpr const char* kCType = "const char*, size_t";
};

template <class R>
struct FastResult {
  static constexpr bool kOk = false;
};
template <>
struct FastResult<void> {
  static constexpr bool kOk = true;
  static constexpr char kKind = 'v';
};
template <class R>
requires std::is_arithmetic_v<R>
struct FastResult<R> {
  static constexpr bool kOk = true;
  static constexpr char kKind = std::is_same_v<R, bool> ? 'b' : 'n';
  static void Store(R r, FastOut& out) { out.value = static_cast<double>(r); }
};
template <>
struct FastResult<std::string> {
  static constexpr bool kOk = true;
  static constexpr char kKind = 's';
  static void Store(std::string r, FastOut& out) {
    std::string& slot = fast::TextSlot();
    slot = std::move(r);
    out.text = slot.data();
    out.value = static_cast<double>(slot.size());
  }
};

template <class Args>
struct FastArgs;
template <class Self, class... A>
struct FastArgs<std::tuple<Self, A...>> {
  using T = std::remove_reference_t<Self>;
  static constexpr bool kOk =
      std::is_lvalue_reference_v<Self> && std::is_class_v<T> && (FastParam<Bare<A>>::kOk && ...);
  using Raw = decltype(std::tuple_cat(std::declval<typename FastParam<Bare<A>>::Raw>()...));
};
template <>
struct FastArgs<std::tuple<>> {
  static constexpr bool kOk = false;
};

// Whether callable C (its first parameter the object) can take the fast path.
template <class C>
inline constexpr bool kFastEligible = [] {
  using Sig = Signature<C>;
  if constexpr (Sig::kArity == 0) {
    return false;
  } else {
    return FastArgs<typename Sig::Args>::kOk && FastResult<Bare<typename Sig::Result>>::kOk;
  }
}();

// --- the entry points -----------------------------------------------------------------------

// The object a fast call works on, or null when the classic path must decide.
template <class T>
T* FastSelf(const Box* box, const ClassInfo* cls) noexcept {
  if (!box || box->cls != cls) return nullptr;
  if (box->kind == BoxKind::Engine) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
      return static_cast<T*>(engine::Object::Find(box->id));
    else
      return nullptr;
  }
  return static_cast<T*>(box->ptr);
}

template <class C, class Raw>
struct FastEntry;
template <class C, class... P>
struct FastEntry<C, std::tuple<P...>> {
  using Sig = Signature<C>;
  using Args = typename Sig::Args;
  using T = std::remove_reference_t<std::tuple_element_t<0, Args>>;
  using R = Bare<typename Sig::Result>;
  static constexpr std::size_t kArgs = Sig::kArity - 1;

  // The position in P of each parameter after the object (a text takes two).
  static constexpr auto kOffsets = [] {
    std::array<std::size_t, kArgs + 1> at{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] std::size_t next = 0;
      ((at[I] = next,
        next +=
        std::tuple_size_v<typename FastParam<Bare<std::tuple_element_t<I + 1, Args>>>::Raw>),
       ...);
    }
    (std::make_index_sequence<kArgs>());
    return at;
  }();

  template <std::size_t I>
  static bool ReadArg(const std::tuple<P...>& raw, Bare<std::tuple_element_t<I + 1, Args>>& out) {
    using A = Bare<std::tuple_element_t<I + 1, Args>>;
    constexpr std::size_t at = kOffsets[I];
    if constexpr (FastParam<A>::kKind == 's') {
      out = A(std::get<at>(raw), std::get<at + 1>(raw));
      return true;
    } else if constexpr (FastParam<A>::kKind == 'b') {
      out = std::get<at>(raw);
      return true;
    } else {
      return FastParam<A>::Read(std::get<at>(raw), out);
    }
  }

  static std::int32_t Call(void* box, const void* cls, const void* target, P... p,
                           FastOut* out) noexcept {
    const C& callable = *static_cast<const C*>(target);
    T* self = FastSelf<T>(static_cast<const Box*>(box), static_cast<const ClassInfo*>(cls));
    if (!self || fast::g_running) return kFastClassic;
    [[maybe_unused]] const std::tuple<P...> raw{p...};
    return [&]<std::size_t... I>(std::index_sequence<I...>)->std::int32_t {
      std::tuple<Bare<std::tuple_element_t<I + 1, Args>>...> args;
      if (!(ReadArg<I>(raw, std::get<I>(args)) && ...)) return kFastClassic;
      ++fast::g_running;
      try {
        if constexpr (std::is_void_v<R>) {
          callable(*self, std::move(std::get<I>(args))...);
        } else {
          FastResult<R>::Store(callable(*self, std::move(std::get<I>(args))...), *out);
        }
      } catch (const std::exception& e) {
        --fast::g_running;
        fast::SetError(e.what());
        return kFastFailed;
      } catch (...) {
        --fast::g_running;
        fast::SetError("C++ exception");
        return kFastFailed;
      }
      --fast::g_running;
      return kFastDone;
    }
    (std::make_index_sequence<kArgs>());
  }

  static constexpr bool kDirect = !std::is_same_v<R, std::string>;

  // A member with a number, a boolean or nothing as its result.
  static double CallDirect(void* box, const void* cls, const void* target, P... p) noexcept {
    FastOut out{0, nullptr};
    const std::int32_t status = Call(box, cls, target, p..., &out);
    if (status != kFastDone) {
      fast::g_status = status;
      return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isnan(out.value)) {
      // LuaJIT keeps its other types in NaN bit patterns and does not tidy a NaN that comes
      // back from an FFI call: a member's NaN with such a payload (a double read from a
      // packet's bytes) would reach the script as nil or a forged object. Hand back the
      // plain one.
      fast::g_status = kFastDone;
      return std::numeric_limits<double>::quiet_NaN();
    }
    return out.value;
  }
  static void* Address() {
    if constexpr (kDirect)
      return reinterpret_cast<void*>(&CallDirect);
    else
      return reinterpret_cast<void*>(&Call);
  }

  // "int32_t(*)(void*, const void*, const void*, double, const char*, size_t, void*)"
  static std::string CType() {
    std::string text = kDirect ? "double(*)(void*, const void*, const void*"
                               : "int32_t(*)(void*, const void*, const void*";
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((text += std::string(", ") + FastParam<Bare<std::tuple_element_t<I + 1, Args>>>::kCType),
       ...);
    }
    (std::make_index_sequence<kArgs>());
    return text + (kDirect ? ")" : ", void*)");
  }
  // One letter per parameter after the object, then the result's: "nn>v".
  static std::string Shape() {
    std::string shape;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((shape += FastParam<Bare<std::tuple_element_t<I + 1, Args>>>::kKind), ...);
    }
    (std::make_index_sequence<kArgs>());
    return shape + ">" + FastResult<R>::kKind;
  }
};

template <class C>
using FastEntryOf = FastEntry<C, typename FastArgs<typename Signature<C>::Args>::Raw>;

// Replaces the classic closure on top of the stack by a fast wrapper around it (or leaves it
// where the fast path is not available in this state). `overloaded`: the classic closure
// takes other forms too, so the wrapper passes on every call whose count differs.
// Makes the wrapper factory of a new state (after its standard libraries are open) and guards
// the debug functions that could reach into the wrappers or hand out a box metatable. Without
// an FFI it only guards them.
void OpenFastPath(lua_State* L);
// Drops the factory once the binders have run: members registered later stay classic.
void CloseFastPath(lua_State* L);

// `target` is the callable the entry point runs (kept alive by the classic closure).
void WrapFast(lua_State* L, const ClassInfo& cls, const std::string& shape,
              const std::string& ctype, void* entry, const void* target, bool overloaded);

// Pushes the classic closure of `fast` (and of `others`, its other forms) and wraps it.
template <class Fast, class... Others>
void PushFastFunction(lua_State* L, const ClassInfo& cls, const std::string& name, Fast f,
                      Others... others) {
  static_assert(kFastEligible<Fast>,
                "a fast member takes the object and numbers, booleans or texts, and returns "
                "nothing, a number, a boolean or a text");
  using Entry = FastEntryOf<Fast>;
  PushMemberFunction(L, cls, name, 1, f, others...);
  // The entry point runs the callable that the classic closure holds.
  lua_getupvalue(L, -1, 1);
  const void* target = nullptr;
  if constexpr (sizeof...(Others) == 0) {
    target = &static_cast<const Bound<Fast>*>(lua_touserdata(L, -1))->callable;
  } else {
    using Set = Bound<OverloadSet<Fast, Others...>>;
    target = &std::get<0>(static_cast<const Set*>(lua_touserdata(L, -1))->callable.candidates);
  }
  lua_pop(L, 1);
  WrapFast(L, cls, Entry::Shape(), Entry::CType(), Entry::Address(), target, sizeof...(Others) > 0);
}

}  // namespace quill::lua
