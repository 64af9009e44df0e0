#include "lua/CallGuard.h"

#include "lua/FastPath.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "lua/BaseScripts.h"
#include "lua/ScriptError.h"
#include "lua/StateCore.h"

namespace quill::lua {

namespace {
using Clock = std::chrono::steady_clock;

// The C stack is per thread, and so is the nesting it has to bound.
thread_local int depth = 0;
// Each outermost call gets a number; the watchdog's hook takes the time at its first tick
// in a call it has not seen, so the host's calls never read the clock themselves.
thread_local unsigned outermostCall = 0;
thread_local unsigned timedCall = 0;
thread_local Clock::time_point timedSince;
// Time spent inside outermost host calls, for the frame-time overlay; only while it asks,
// since reading the clock twice a call costs more than the rest of a small call.
thread_local bool timingScriptCalls = false;
thread_local Clock::time_point outermostSince;
thread_local double scriptSeconds = 0;
// The first strike of the watchdog raises once and gives the call another period (the
// script may catch the error and wrap up); at the second the call has shown that it goes
// on regardless, and the hook raises at every instruction until the outermost call ends.
thread_local int watchdogStrikes = 0;

std::atomic<lua_State*> interruptTarget{nullptr};
std::atomic<int> pendingSignal{0};
std::atomic<bool> hookFired{false};
// A signal interrupts only the script that runs when it arrives: a client in its own code
// then ends its frame as usual, with nothing to report.
std::atomic<bool> signalArmed{false};
std::atomic<bool> scriptRunning{false};
// The frame limit's one interruption, and its text (written before the flag is raised).
std::atomic<bool> limitPending{false};
std::mutex limitMutex;
std::string limitMessage;

// A debugger's line, call and return hook, run by GuardHook (LuaJIT has one hook per VM).
lua_Hook debugHook = nullptr;
int debugMask = 0;
void (*errorObserver)(lua_State*) = nullptr;

// The entry the main thread is in, for other threads; see TrackScriptEntries.
thread_local bool trackingEntries = false;
thread_local const void* entryShown = nullptr;
std::mutex entryMutex;
std::string entryText;
static_assert(std::atomic<lua_State*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

// Watchdog checks happen every this many instructions.
constexpr int kWatchdogCount = 1000;
// After the first interrupt error, scripts are interrupted again every this many.
constexpr int kInterruptCount = 1000;

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "a signal";
  }
}

// A hook runs without a frame of its own: level 0 is the script function that was running,
// the line that the error should name (luaL_error would name its caller's).
template <class... A>
void RaiseWhereRunning(lua_State* L, const char* format, A... args) {
  luaL_where(L, 0);
  lua_pushfstring(L, format, args...);
  lua_concat(L, 2);
  lua_error(L);
}

void InstallHook(lua_State* L);

void GuardHook(lua_State* L, lua_Debug* ar) {
  if (limitPending.exchange(false)) {
    std::string message;
    {
      std::lock_guard lock(limitMutex);
      message = limitMessage;
    }
    if (!pendingSignal) InstallHook(L);
    luaL_where(L, 0);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
  }
  if (const int signal = pendingSignal.load(); signal && signalArmed) {
    // The first error names the line that was running; then the hook leaves the error
    // handlers room to report it and catches whatever still runs a little later.
    if (!hookFired.exchange(true)) lua_sethook(L, GuardHook, LUA_MASKCOUNT, kInterruptCount);
    RaiseWhereRunning(L, "interrupted by %s: the client is quitting", SignalName(signal));
  }
  if (debugHook && ar->event != LUA_HOOKCOUNT) {
    debugHook(L, ar);
    return;
  }
  const StateCore* core = StateCore::From(L);
  if (!core || !(core->watchdogSeconds > 0) || depth == 0) return;
  if (timedCall != outermostCall) {
    timedCall = outermostCall;
    timedSince = Clock::now();
    return;
  }
  const std::chrono::duration<double> ran = Clock::now() - timedSince;
  if (ran.count() <= core->watchdogSeconds) return;
  if (++watchdogStrikes == 1)
    timedSince = Clock::now();
  else if (watchdogStrikes == 2)
    lua_sethook(L, GuardHook, LUA_MASKCOUNT, 1);
  RaiseWhereRunning(L, "script call ran longer than %f s (setting lua.watchdogSeconds)",
                    core->watchdogSeconds);
}

void InstallHook(lua_State* L) {
  const StateCore* core = StateCore::From(L);
  const bool watchdog = core && core->watchdogSeconds > 0;
  const int mask = debugMask | (watchdog ? LUA_MASKCOUNT : 0);
  if (mask)
    lua_sethook(L, GuardHook, mask, watchdog ? kWatchdogCount : 0);
  else
    lua_sethook(L, nullptr, 0, 0);
}
}  // namespace

HostCallScope::HostCallScope(lua_State* L) : L_(L) {
  if (depth >= kMaxHostCallDepth || FastCallRunning()) {
    refused_ = true;
    return;
  }
  outermost_ = depth == 0;
  if (outermost_) {
    scriptRunning.store(true, std::memory_order_relaxed);
    ++outermostCall;
    if (timingScriptCalls) outermostSince = Clock::now();
  }
  ++depth;
}

HostCallScope::~HostCallScope() {
  if (refused_) return;
  --depth;
  if (outermost_) scriptRunning.store(false, std::memory_order_relaxed);
  if (outermost_ && timingScriptCalls)
    scriptSeconds += std::chrono::duration<double>(Clock::now() - outermostSince).count();
  if (outermost_ && watchdogStrikes > 0) {
    if (watchdogStrikes >= 2 && !pendingSignal) InstallHook(L_);
    watchdogStrikes = 0;
  }
}

void HostCallScope::ThrowTooDeep() {
  // LuaJIT cannot re-enter Lua from inside an FFI call.
  if (FastCallRunning())
    throw ScriptError("a host member on the fast path called back into scripts: call refused");
  throw ScriptError("host and scripts call each other more than " +
                    std::to_string(kMaxHostCallDepth) +
                    " levels deep (a script that starts itself again, say): call refused");
}

void TimeScriptCalls(bool on) {
  timingScriptCalls = on;
}

double ScriptSecondsSoFar() {
  return scriptSeconds;
}

int HostCallDepth() {
  return depth;
}

void NoteUncaughtError(lua_State* L, const std::string& message) {
  StateCore* core = StateCore::From(L);
  if (core && core->onUncaughtError) core->onUncaughtError(message);
}

void SetWatchdog(lua_State* L, double seconds) {
  if (StateCore* core = StateCore::From(L)) core->watchdogSeconds = seconds > 0 ? seconds : 0;
  if (!pendingSignal) InstallHook(L);
}

void SetInterruptTarget(lua_State* L) {
  interruptTarget = L;
}

void ReleaseInterruptTarget(lua_State* L) {
  interruptTarget.compare_exchange_strong(L, nullptr);
}

void InterruptFromSignal(int signal) {
  if (scriptRunning.load()) signalArmed = true;
  pendingSignal = signal;
  if (!signalArmed) return;
  // lua_sethook may be called from a signal handler: it only stores the hook and its mask.
  if (lua_State* L = interruptTarget.load())
    lua_sethook(L, GuardHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

void InterruptRunningScript(const std::string& message) {
  {
    std::lock_guard lock(limitMutex);
    limitMessage = message;
  }
  limitPending = true;
  if (lua_State* L = interruptTarget.load())
    lua_sethook(L, GuardHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

bool ScriptRunning() {
  return scriptRunning.load();
}

namespace {
// "Main.lua:3" for a Lua function, the coroutine's innermost script line for a thread.
std::string DescribeEntry(lua_State* L, int index) {
  lua_Debug ar;
  if (lua_type(L, index) == LUA_TTHREAD) {
    lua_State* co = lua_tothread(L, index);
    for (int level = 0; lua_getstack(co, level, &ar); ++level) {
      if (!lua_getinfo(co, "Sl", &ar) || ar.currentline <= 0 || ar.source[0] == '=') continue;
      return std::string("a coroutine at ") + ar.short_src + ":" + std::to_string(ar.currentline);
    }
    return "a coroutine";
  }
  if (lua_type(L, index) != LUA_TFUNCTION) return {};  // an event table with __call, say
  lua_pushvalue(L, index);
  if (!lua_getinfo(L, ">S", &ar) || ar.what[0] == 'C') return {};
  return std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
}

// internal.trackEntry(f or co), called by the base scripts before each handler and
// coroutine they run.
int TrackEntryFromScripts(lua_State* L) {
  NoteScriptEntry(L, 1);
  return 0;
}
}  // namespace

void TrackScriptEntries(lua_State* L) {
  trackingEntries = true;
  PushScriptInternals(L);
  lua_pushcfunction(L, TrackEntryFromScripts);
  lua_setfield(L, -2, "trackEntry");
  lua_pop(L, 1);
}

void NoteScriptEntry(lua_State* L, int index) {
  if (!trackingEntries) return;
  const void* key = lua_topointer(L, index);
  if (key == entryShown && lua_type(L, index) != LUA_TTHREAD) return;
  std::string text = DescribeEntry(L, index);
  if (text.empty()) return;  // a C function: the Lua entry around it stays the one named
  entryShown = key;
  std::lock_guard lock(entryMutex);
  entryText = std::move(text);
}

std::string CurrentScriptEntry() {
  std::lock_guard lock(entryMutex);
  return entryText;
}

void SetDebugHook(lua_State* L, lua_Hook hook, int mask) {
  debugHook = hook;
  debugMask = hook ? mask & (LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE) : 0;
  if (!pendingSignal) InstallHook(L);
}

void SetErrorObserver(void (*observer)(lua_State* L)) {
  errorObserver = observer;
}

void NoteErrorRaised(lua_State* L) {
  if (errorObserver) errorObserver(L);
}

int PendingInterrupt() {
  return pendingSignal;
}

bool InterruptHookFired() {
  return hookFired;
}

void ClearInterrupt() {
  pendingSignal = 0;
  signalArmed = false;
  hookFired = false;
  if (lua_State* L = interruptTarget.load()) InstallHook(L);
}

}  // namespace quill::lua
