#pragma once
// `quill run --debug PORT`: a Debug Adapter Protocol server for the scripts, on the
// loopback address only, so that an editor attaches: breakpoints by file and line (with
// conditions), pause, continue, step in, over and out, the call stack with locals,
// upvalues and globals, evaluation in a frame, and a break where a script error is raised.
//
// Everything runs on the main thread: the frame loop reads the client's messages at the
// start of each frame, and a stopped script waits inside the Lua hook, reading messages
// until it is told to go on. While a client is attached the JIT is off (hooks do not run
// in compiled code) and a line hook runs; without a client nothing of this runs.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "DapChannel.h"
#include "engine/frame/FrameLoop.h"
#include "host/StateObserver.h"

namespace quill::engine {
class World;
}

namespace quill::app {

class ScriptDebugger : public host::StateObserver {
 public:
  // Listens on 127.0.0.1:port (0: a free one) and logs "Debugger: listening on ...".
  // Throws std::runtime_error when it cannot.
  ScriptDebugger(engine::World& world, std::uint16_t port);
  ~ScriptDebugger() override;
  ScriptDebugger(const ScriptDebugger&) = delete;
  ScriptDebugger& operator=(const ScriptDebugger&) = delete;

  // Before the first frame: waits until a client has sent its configuration (breakpoints
  // and "configurationDone"), at most `timeout`.
  void WaitForClient(std::chrono::milliseconds timeout);

  void StateStarted(lua::State& state) override;
  void StateClosing(lua::State& state) override;

 private:
  enum class Step { None, In, Over, Out };
  struct Breakpoint {
    int line = 0;
    std::string condition;
  };

  static void Hook(lua_State* L, lua_Debug* ar);
  static void ErrorRaised(lua_State* L);

  void Poll(int timeoutMs);
  void Handle(const nlohmann::json& request);
  void Respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object(),
               bool success = true, const std::string& message = {});
  void Event(const std::string& name, nlohmann::json body = nlohmann::json::object());
  void Attach();
  void Detach();

  void OnLine(lua_State* L, lua_Debug* ar);
  bool AtBreakpoint(lua_State* L, lua_Debug* ar);
  void Stop(lua_State* L, const std::string& reason, const std::string& text = {});
  void Resume(Step step);

  void SetBreakpoints(const nlohmann::json& request);
  nlohmann::json StackTrace() const;
  nlohmann::json Scopes(int frameId) const;
  nlohmann::json Variables(int reference);
  nlohmann::json Evaluate(const std::string& expression, int frameId, bool& ok);
  // The value on top of L's stack as a DAP variable (popped).
  nlohmann::json Describe(lua_State* L, const std::string& name);
  // A table of the frame's upvalues and locals (locals win) over the globals, for
  // evaluation; pushed on L's stack.
  void PushFrameEnvironment(lua_State* L, int level) const;
  std::string NormalPath(const std::string& source);

  engine::World& world_;
  DapChannel channel_;
  lua_State* main_ = nullptr;  // the script host's state, while it runs
  bool attached_ = false;
  bool configured_ = false;
  std::int64_t seq_ = 1;
  std::map<std::string, std::vector<Breakpoint>> breakpoints_;  // by normal path
  std::vector<bool> breakLines_;  // whether any file has a breakpoint at that line
  std::map<std::string, std::string> normalPaths_;
  bool breakOnError_ = false;
  bool pauseRequested_ = false;
  Step step_ = Step::None;
  lua_State* stepThread_ = nullptr;
  int stepDepth_ = 0;
  // While stopped: where, whether to go on, and the tables handed out as variables.
  lua_State* stopped_ = nullptr;
  bool resume_ = false;
  std::vector<int> tableRefs_;
  engine::FrameLoop::HookId hook_ = 0;
};

}  // namespace quill::app
