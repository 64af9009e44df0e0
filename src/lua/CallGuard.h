#pragma once
// Guards around every call the host makes into Lua:
// - host and scripts may call each other only so deep (past the limit the innermost call
//   raises a Lua error instead of running the C stack out);
// - an error that leaves the scripts for the host (an outermost call that raises, an event
//   handler or coroutine whose error is reported) goes to the state's listener, so that a
//   headless run can fail;
// - an optional watchdog ends a single outermost call that runs longer than a limit;
// - a signal handler can interrupt running scripts.
// The watchdog and the interrupt are count hooks: LuaJIT runs no hooks inside compiled
// code, so they see interpreted code only.

#include <lua.hpp>

#include <string>

namespace quill::lua {

// Nesting of host-to-script calls on one thread that is still allowed.
inline constexpr int kMaxHostCallDepth = 100;

// One host call into Lua. Construct right before lua_pcall; past the depth limit the
// constructor throws ScriptError (the caller must have cleared its pushed values first,
// see Refused()).
class HostCallScope {
 public:
  explicit HostCallScope(lua_State* L);
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;

  // True when this call would go past the depth limit; nothing has been counted then.
  bool Refused() const { return refused_; }
  // Throws the depth-limit error (after the caller has cleaned its stack).
  [[noreturn]] static void ThrowTooDeep();
  // True for a call that no other host call on this thread encloses.
  bool Outermost() const { return outermost_; }

 private:
  lua_State* L_;
  bool refused_ = false;
  bool outermost_ = false;
};

// Depth of host-to-script calls running on this thread.
int HostCallDepth();
// Whether outermost host calls on this thread are timed (off by default: the frame-time
// overlay turns it on), and the seconds spent in timed calls so far (the overlay shows the
// difference over a frame).
void TimeScriptCalls(bool on);
double ScriptSecondsSoFar();

// An error has left the scripts for the host: the state's listener hears of it.
void NoteUncaughtError(lua_State* L, const std::string& message);

// The watchdog of L's state: an outermost host call still running after `seconds` raises
// "script call ran longer than N s". 0 turns it off.
void SetWatchdog(lua_State* L, double seconds);

// The state that InterruptFromSignal stops. Set from the main thread; a state about to
// close releases itself (nothing happens when another state has become the target).
void SetInterruptTarget(lua_State* L);
void ReleaseInterruptTarget(lua_State* L);
// Async-signal-safe: makes running Lua raise "interrupted by signal N" at its next hook
// and keep raising until ClearInterrupt.
void InterruptFromSignal(int signal);
// From any thread: makes the interpreted Lua of the interrupt target raise `message` (and
// where it runs) once, at its next hook (the runner's frame limit). Compiled code runs no
// hooks and goes on.
void InterruptRunningScript(const std::string& message);
// Whether a host call into the scripts is running now (any thread may ask).
bool ScriptRunning();

// The script entry the host is in, so that another thread can name it while the main
// thread is stuck in it: the function of the outermost host call, or the event handler or
// coroutine the base scripts run ("Main.lua:3", the file and the line where the function
// begins). Kept only after TrackScriptEntries(L), which also tells L's base scripts (call
// it before the state starts).
void TrackScriptEntries(lua_State* L);
void NoteScriptEntry(lua_State* L, int index);
std::string CurrentScriptEntry();

// A debugger's hook for line, call and return events of L's VM (null: none). The guards
// keep their own count hook beside it.
void SetDebugHook(lua_State* L, lua_Hook hook, int mask);
// Told where a script error is raised, before the stack unwinds (the traceback handlers
// of host calls and of the base scripts' handlers call NoteErrorRaised); null: nobody.
void SetErrorObserver(void (*observer)(lua_State* L));
void NoteErrorRaised(lua_State* L);

// The signal that interrupted scripts (0: none), and whether its hook has run.
int PendingInterrupt();
bool InterruptHookFired();
void ClearInterrupt();

}  // namespace quill::lua
