#pragma once
// The script host: owns the one Lua state in which the game scripts run, opens the native
// modules into it, exposes the host's classes, gives it its search path, starts it and
// adds the frame looper. The start-up component closes and rebuilds the state after every
// hot update.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"
#include "host/LuaLoader.h"
#include "host/StateObserver.h"
#include "lua/LuaLooper.h"
#include "lua/Ref.h"
#include "lua/ScriptError.h"
#include "lua/ScriptWaits.h"
#include "lua/State.h"

namespace quill::host {

class LuaManager : public engine::Behaviour, public engine::ComponentSingletion<LuaManager> {
  QUILL_COMPONENT(LuaManager)

 public:
  // Step A: a new loader and state with the native modules, the sandbox (settings
  // lua.unsafeLibraries, lua.watchdogSeconds; see src/lua/README.md), the host's classes,
  // the delegate converters and the script waits (run on this component).
  void NewLuaState();
  // Step B: the search path, the start of the state, the frame looper.
  void InitStart();
  // The current state, or null after Close.
  lua::State* GetLuaState() const { return lua.get(); }
  LuaLoader* GetLoader() const { return loader.get(); }
  lua::LuaLooper* GetLooper() const { return loop.Get(); }
  // Runs a script file in the current state (errors propagate as lua::ScriptError).
  void DoFile(const std::string& filename);
  // Loads a module once per state and returns its value.
  lua::Value Require(const std::string& filename);
  // Calls the global (possibly dotted) function with `args`; nothing, with the log line
  // "Lua function {0} not exists", when there is no such function.
  std::optional<std::vector<lua::Value>> CallFunction(const std::string& funcName,
                                                      const std::vector<lua::Value>& args);
  void LuaGC();
  // Errors that left the scripts for the host since the client started (an outermost call
  // that raised, a reported handler or coroutine error, a missing or broken entry script).
  int ScriptErrorCount() const { return scriptErrors_; }
  void ScriptErrorReachedHost();
  // With this set, the first such error ends the client (after the current frame).
  void SetStopOnScriptError(bool stop) { stopOnScriptError_ = stop; }
  bool StoppedAtFirstError() const { return stopOnScriptError_ && scriptErrors_ > 0; }
  // Keep the script entry the host is in, for the runner's frame limit (this state, when
  // it has not started yet, and every later one).
  void SetTrackScriptEntries(bool on);
  // The observer hears of every state started and closed from now on (of the current one
  // at once when it has started); it must be removed before it goes.
  void AddStateObserver(StateObserver* observer);
  void RemoveStateObserver(StateObserver* observer);
  // os.exit from a script: the client quits in the usual order with this status.
  void RequestExit(int status);
  std::optional<int> RequestedExitStatus() const { return exitStatus_; }
  // Step C: the looper goes, then the state, then the loader.
  void Close();

  void Awake() override;
  void OnDestroy() override;

 private:
  void OpenLibs();
  void OpenLuaSocket();
  void OpenCJson();
  void OpenNative(const char* name, lua_CFunction open);
  // The sandbox, os.exit, the watchdog, the error listener and the signal interrupt.
  void Guard();
  void InitLuaPath();
  void StartLooper();

  std::unique_ptr<lua::State> lua;
  std::shared_ptr<LuaLoader> loader;
  engine::Handle<lua::LuaLooper> loop;
  std::unique_ptr<lua::ScriptWaits> waits_;
  int scriptErrors_ = 0;
  bool stopOnScriptError_ = false;
  bool trackEntries_ = false;
  std::vector<StateObserver*> observers_;
  std::optional<int> exitStatus_;
};

}  // namespace quill::host
