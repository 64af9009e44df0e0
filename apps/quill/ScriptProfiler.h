#pragma once
// `quill run --profile FILE`: LuaJIT's own sampling profiler on the scripts (every
// millisecond, compiled code included) and the time of each frame phase. At exit FILE gets
// the samples as folded stacks ("Main.lua:12;UI/UIHello.lua:30 7", outermost frame
// first, one stack a line, the form flame-graph tools read) and the log a summary: the
// functions that ran most (their own samples) and the host's and the scripts' time per
// frame phase. Scripts cannot reach the profiler themselves (jit.profile is closed to them).

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/FrameLoop.h"
#include "host/StateObserver.h"

struct lua_State;

namespace quill::engine {
class World;
}

namespace quill::app {

class ScriptProfiler : public host::StateObserver {
 public:
  ScriptProfiler(engine::World& world, std::string file);
  ~ScriptProfiler() override;
  ScriptProfiler(const ScriptProfiler&) = delete;
  ScriptProfiler& operator=(const ScriptProfiler&) = delete;

  void StateStarted(lua::State& state) override;
  void StateClosing(lua::State& state) override;
  // Writes the file and logs the summary; false when the file could not be written.
  bool Finish();

 private:
  struct Phase {
    const char* name;
    double seconds = 0;
    double scriptSeconds = 0;
  };
  static void Sample(void* self, lua_State* L, int samples, int vmstate);
  void Mark(std::size_t phase);
  void LogSummary() const;

  engine::World& world_;
  std::string file_;
  lua_State* profiled_ = nullptr;
  std::map<std::string, std::int64_t> stacks_;  // folded stack: samples
  std::int64_t samples_ = 0;
  std::vector<Phase> phases_;
  std::size_t phase_ = 0;  // the phase running since phaseStart_
  bool marked_ = false;
  std::chrono::steady_clock::time_point phaseStart_;
  double phaseScriptStart_ = 0;
  std::int64_t frames_ = 0;
  std::vector<engine::FrameLoop::HookId> hooks_;
  bool finished_ = false;
};

}  // namespace quill::app
