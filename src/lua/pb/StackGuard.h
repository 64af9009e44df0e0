#pragma once
// A check on the stack effect of hand-written Lua C API code. It lives with pb, the lowest
// library that speaks the Lua C API, so that pb and everything above it can use it.
// A push too many or a pop too
// few goes unnoticed until some unrelated caller reads the wrong slot, so debug and
// sanitizer builds stop at the function that got it wrong:
//
//   void Registry::PushThing(lua_State* L) {
//     StackGuard guard(L, +1);  // leaves one value more than it found
//     ...
//   }
//
// The check is skipped when a C++ exception leaves the scope. A Lua error unwinding the
// scope is not seen as an exception, so keep lua_error and luaL_error calls outside the
// guarded scope. Release builds compile the guard away (define QUILL_LUA_STACK_CHECKS=1 to
// keep it).

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <source_location>

#ifndef QUILL_LUA_STACK_CHECKS
#ifdef NDEBUG
#define QUILL_LUA_STACK_CHECKS 0
#else
#define QUILL_LUA_STACK_CHECKS 1
#endif
#endif

namespace quill::lua::pb {

// The two forms live in different inline namespaces, so a file that turns the checks on in
// a build that has them off (a test) never shares a definition with the rest.
#if QUILL_LUA_STACK_CHECKS
inline namespace checked_stack {

class StackGuard {
 public:
  explicit StackGuard(lua_State* L, int effect = 0,
                      std::source_location where = std::source_location::current())
      : L_(L),
        top_(lua_gettop(L)),
        effect_(effect),
        exceptions_(std::uncaught_exceptions()),
        where_(where) {}
  ~StackGuard() {
    if (std::uncaught_exceptions() > exceptions_) return;
    const int moved = lua_gettop(L_) - top_;
    if (moved == effect_) return;
    std::fprintf(stderr, "%s:%u: %s: the Lua stack moved by %d, expected %d\n", where_.file_name(),
                 static_cast<unsigned>(where_.line()), where_.function_name(), moved, effect_);
    std::abort();
  }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
  int effect_;
  int exceptions_;
  std::source_location where_;
};

}  // namespace checked_stack
#else
inline namespace unchecked_stack {

class StackGuard {
 public:
  explicit StackGuard(lua_State*, int = 0) {}
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
};

}  // namespace unchecked_stack
#endif

}  // namespace quill::lua::pb
