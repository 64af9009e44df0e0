#include "ScriptProfiler.h"

// Debian's lua5.1 lua.hpp may come first on the include path, without luajit.h.
extern "C" {
#include <luajit.h>
}
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "host/LuaManager.h"
#include "lua/CallGuard.h"
#include "lua/State.h"

namespace quill::app {

namespace {
// Phase boundaries: the hook that begins each phase (the last one runs until the next
// frame starts: drawing done at the end of the frame, and the wait for the frame rate).
struct Boundary {
  engine::FramePhase hook;
  const char* name;
};
constexpr Boundary kBoundaries[] = {
    {engine::FramePhase::FrameStart, "starts and fixed updates"},
    {engine::FramePhase::BeforeUpdate, "update"},
    {engine::FramePhase::AfterUpdate, "waits"},
    {engine::FramePhase::BeforeLateUpdate, "late update"},
    {engine::FramePhase::AfterLateUpdate, "end of frame"},
    {engine::FramePhase::EndOfFrame, "between frames (drawing, the frame-rate wait)"},
};

// The running stack, outermost frame first, one "file:function" a frame.
std::string Folded(lua_State* L) {
  size_t length = 0;
  // Outermost first; "F" names a frame file:function (file:line for an anonymous one).
  const char* text = luaJIT_profile_dumpstack(L, "pF|", -100, &length);
  std::string stack(text, length);
  std::replace(stack.begin(), stack.end(), ';', ',');
  std::replace(stack.begin(), stack.end(), '|', ';');
  while (!stack.empty() && stack.back() == ';') stack.pop_back();
  return stack;
}
}  // namespace

ScriptProfiler::ScriptProfiler(engine::World& world, std::string file)
    : world_(world), file_(std::move(file)) {
  for (const Boundary& b : kBoundaries) phases_.push_back({b.name});
  for (std::size_t i = 0; i < std::size(kBoundaries); ++i)
    hooks_.push_back(
        world.loop().AddHook(kBoundaries[i].hook, "ScriptProfiler", [this, i] { Mark(i); }));
  lua::TimeScriptCalls(true);
  host::LuaManager::Instance()->AddStateObserver(this);
}

ScriptProfiler::~ScriptProfiler() {
  if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
    manager->RemoveStateObserver(this);
  if (profiled_) luaJIT_profile_stop(profiled_);
  for (engine::FrameLoop::HookId id : hooks_) world_.loop().RemoveHook(id);
}

void ScriptProfiler::StateStarted(lua::State& state) {
  profiled_ = state.L();
  // "f": compiled code checks for a due sample at function boundaries, so that a sample
  // taken inside a long compiled loop is not charged to whatever runs after it.
  luaJIT_profile_start(profiled_, "fi1", &ScriptProfiler::Sample, this);
}

void ScriptProfiler::StateClosing(lua::State& state) {
  if (profiled_ == state.L()) luaJIT_profile_stop(profiled_);
  profiled_ = nullptr;
}

// Runs inside the VM at its next safe point after a timer tick: Lua may be read here.
void ScriptProfiler::Sample(void* self, lua_State* L, int samples, int) {
  auto* profiler = static_cast<ScriptProfiler*>(self);
  std::string stack = Folded(L);
  if (stack.empty()) stack = "(no script frame)";
  profiler->stacks_[stack] += samples;
  profiler->samples_ += samples;
}

void ScriptProfiler::Mark(std::size_t phase) {
  const auto now = std::chrono::steady_clock::now();
  const double scripts = lua::ScriptSecondsSoFar();
  if (marked_) {
    phases_[phase_].seconds += std::chrono::duration<double>(now - phaseStart_).count();
    phases_[phase_].scriptSeconds += scripts - phaseScriptStart_;
  }
  if (phase == 0) ++frames_;
  marked_ = true;
  phase_ = phase;
  phaseStart_ = now;
  phaseScriptStart_ = scripts;
}

bool ScriptProfiler::Finish() {
  if (finished_) return true;
  finished_ = true;
  if (profiled_) luaJIT_profile_stop(profiled_);
  profiled_ = nullptr;
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  for (const auto& [stack, count] : stacks_) out << stack << " " << count << "\n";
  out.close();
  LogSummary();
  if (!out) {
    engine::LogError("Profile: cannot write " + file_);
    return false;
  }
  return true;
}

void ScriptProfiler::LogSummary() const {
  engine::LogInfo("Profile: " + std::to_string(samples_) + " samples of 1 ms in " +
                  std::to_string(stacks_.size()) + " stacks written to " + file_ +
                  " (folded stacks)");
  // A function's own samples: those where it is the innermost frame.
  std::map<std::string, std::int64_t> own;
  for (const auto& [stack, count] : stacks_) {
    const std::size_t last = stack.rfind(';');
    own[last == std::string::npos ? stack : stack.substr(last + 1)] += count;
  }
  std::vector<std::pair<std::string, std::int64_t>> top(own.begin(), own.end());
  std::sort(top.begin(), top.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (top.size() > 10) top.resize(10);
  for (std::size_t i = 0; i < top.size(); ++i) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.1f%%",
                  samples_ > 0
                      ? 100.0 * static_cast<double>(top[i].second) / static_cast<double>(samples_)
                      : 0.0);
    engine::LogInfo("Profile: top " + std::to_string(i + 1) + ": " + top[i].first + " " +
                    std::to_string(top[i].second) + " samples (" + percent + ")");
  }
  const double frames = std::max<double>(1, static_cast<double>(frames_));
  for (const Phase& phase : phases_) {
    char line[160];
    std::snprintf(line, sizeof line, "Profile: %s: host %.3f ms, scripts %.3f ms a frame",
                  phase.name, 1000 * (phase.seconds - phase.scriptSeconds) / frames,
                  1000 * phase.scriptSeconds / frames);
    engine::LogInfo(line);
  }
}

}  // namespace quill::app
