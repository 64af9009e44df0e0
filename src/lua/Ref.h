#pragma once
// RAII references from C++ into a Lua state. A reference knows its state: copying takes a
// new registry slot, destruction releases it, and once the state is closed the reference
// is inert (it reads as nil and releases nothing).

#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lua/StateCore.h"

namespace quill::lua {

class Ref {
 public:
  Ref() = default;
  // Takes a reference to the value at `index` of L's stack (leaves the stack unchanged).
  Ref(lua_State* L, int index);
  Ref(const Ref& other);
  Ref(Ref&& other) noexcept;
  Ref& operator=(const Ref& other);
  Ref& operator=(Ref&& other) noexcept;
  ~Ref();

  // True while the state is open and the reference names a non-nil value.
  bool Valid() const noexcept;
  explicit operator bool() const noexcept { return Valid(); }
  // Pushes the value onto L (nil when inert). L must belong to the same state.
  void Push(lua_State* L) const;
  int Type() const;  // LUA_T* of the value; LUA_TNIL when inert
  // The state's main thread, or null when the state is closed or the reference is empty.
  lua_State* State() const noexcept;
  void Reset() noexcept;
  // The shared part of the state the reference points into (null when empty).
  StateCore* Core() const noexcept { return core_.get(); }

  friend bool operator==(const Ref& a, const Ref& b);

 protected:
  std::shared_ptr<StateCore> core_;
  int ref_ = LUA_NOREF;
};

// Any Lua value, read back with As<T>() (see Convert.h).
class Value : public Ref {
 public:
  using Ref::Ref;
  Value() = default;
  Value(const Ref& r) : Ref(r) {}  // NOLINT
  bool IsNil() const { return Type() == LUA_TNIL; }
  std::string ToString() const;  // tostring() of the value
  template <class T>
  T As() const;
};
// The usual readings are compiled once, in the library (Convert.cpp), so that code that
// does not include Convert.h can use them.
extern template bool Value::As<bool>() const;
extern template int Value::As<int>() const;
extern template double Value::As<double>() const;
extern template std::string Value::As<std::string>() const;

// Calls a function on L's stack (function, then nargs arguments) in protected mode with a
// traceback handler. On error the function and arguments are gone and ScriptError is
// thrown; on success `nresults` results (LUA_MULTRET for all) are left on the stack.
void ProtectedCall(lua_State* L, int nargs, int nresults);

// table[name](args...) in one protected call, skipping a value that is not a function.
// PrepareCallField(L, table, name) pushes what the call needs and returns how many
// arguments it pushed itself, or kNothingToCall when there is nothing to call (the stack
// is then as before); push the arguments and finish with FinishCallField(L, base,
// pushed + nargs), base being the top before PrepareCallField plus one.
inline constexpr int kNothingToCall = -1;
int PrepareCallField(lua_State* L, const Ref& table, std::string_view name);
void FinishCallField(lua_State* L, int base, int nargs);

class Function : public Ref {
 public:
  using Ref::Ref;
  Function() = default;

  // Calls with the given arguments and drops the results. Throws ScriptError when the
  // script raises and StateClosedError when the state is gone.
  template <class... A>
  void Call(const A&... args) const;
  // Calls and converts the first result.
  template <class R, class... A>
  R Invoke(const A&... args) const;
  // Calls and returns every result.
  template <class... A>
  std::vector<Value> CallMulti(const A&... args) const;
  // Calls with values already pushed by `pushArgs` (returning their count); results kept.
  std::vector<Value> CallWith(const std::vector<Value>& args) const;
};

class Table : public Ref {
 public:
  using Ref::Ref;
  Table() = default;

  // The value under `key` (nil when missing).
  Value Get(const std::string& key) const;
  template <class T>
  void Set(const std::string& key, const T& value) const;
  // The function stored under `key`, or an empty Function when there is none.
  Function GetFunction(const std::string& key) const;
  // Calls the function under `key` with `args` (the table is not passed); does nothing
  // when the value is not a function or the state is closed.
  template <class... A>
  void CallField(std::string_view key, const A&... args) const;
};

}  // namespace quill::lua
