#pragma once
// The part of a Lua state that references and bindings share. It outlives the state:
// when the state closes, L becomes null and every reference that still points here turns
// inert instead of touching freed memory.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct lua_State;

namespace quill::lua {

class ClassRegistry;

struct StateCore : std::enable_shared_from_this<StateCore> {
  lua_State* L = nullptr;            // the main thread; null once closed
  ClassRegistry* classes = nullptr;  // owned by the State
  std::size_t liveRefs = 0;          // registry references held by C++ (tests check for leaks)
  // Registry slot of the traceback handler for calls into script tables (0 until first
  // used): an array read, cheaper than the keyed lookup on the hottest host-to-script path.
  int tracebackSlot = 0;
  // Hears of every error that leaves the scripts for the host (see CallGuard.h).
  std::function<void(const std::string&)> onUncaughtError;
  // Longest single host call in seconds before the watchdog raises; 0: no watchdog.
  double watchdogSeconds = 0;

  bool Open() const noexcept { return L != nullptr; }

  // The core of the state that runs L (any of its threads), or null for a foreign state.
  static StateCore* From(lua_State* L);
  static void Attach(lua_State* L, StateCore* core);
};

}  // namespace quill::lua
