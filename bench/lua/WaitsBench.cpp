// The scripts' frame-stepped waits as the host ticks them, against plain Lua doing the least
// the same work needs, in the same state:
//  - 10,000 coroutines that each wait one frame (coroutine.step) in a loop, one frame stepped
//    by the engine's frame loop, vs a Lua loop resuming as many coroutines of the same shape
//    (started by coroutine.start, waiting one call down) that wait by a bare yield;
//  - the same with coroutine.wait(0), a wait of game time.
// Target: within 1.3x of the plain loop, flat as the count grows (before: each wait was an
// engine task found by a scan of all of them, quadratic).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/RatioReporter.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/ManualClock.h"
#include "engine/World.h"
#include "lua/Convert.h"
#include "lua/ScriptWaits.h"
#include "lua/State.h"

namespace {

using namespace quill;

constexpr int kCoroutines = 10000;

struct Host : engine::Behaviour {};

// One world and state: each coroutine waits as `mode` says, so both kinds share them.
struct Fixture {
  engine::World world{std::make_unique<engine::ManualClock>(1.0 / 30)};
  lua::State state{std::make_shared<lua::ScriptLoader>()};
  std::unique_ptr<lua::ScriptWaits> waits;
  Fixture() {
    state.Start();
    waits = std::make_unique<lua::ScriptWaits>(
        state, *engine::GameObject::Create("host")->AddComponent<Host>());
    // The baseline's coroutines are made the same way, by coroutine.start, in the same loop
    // (so that both sets lie alike in memory), and wait one call down as coroutine.step does,
    // but by a bare yield that a plain loop resumes: what is left is the scheduler's own cost.
    state.DoString("N = " + std::to_string(kCoroutines) + R"(
      counter, mode = 0, "step"
      local yield, resume = coroutine.yield, coroutine.resume
      local function bareWait() yield() end
      local plain = {}
      for i = 1, N do
        coroutine.start(function()
          while true do
            counter = counter + 1
            if mode == "step" then coroutine.step() else coroutine.wait(0) end
          end
        end)
        plain[i] = coroutine.start(function()
          while true do
            counter = counter + 1
            bareWait()
          end
        end)
      end
      function resumePlain()
        for i = 1, N do resume(plain[i]) end
      end
    )",
                   "=bench");
    world.loop().Step();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Waits(benchmark::State& st, const char* mode) {
  Fixture& f = Shared();
  f.state.DoString(std::string("mode = '") + mode + "'");
  f.world.loop().Step();  // every coroutine now waits as the mode says
  for (auto _ : st) f.world.loop().Step();
  st.SetItemsProcessed(st.iterations() * kCoroutines);
}

void Waits_StepEveryFrame(benchmark::State& st) {
  Waits(st, "step");
}
void Waits_WaitZeroSecondsEveryFrame(benchmark::State& st) {
  Waits(st, "wait");
}
void Waits_PlainResumeLoop(benchmark::State& st) {
  lua::Function fn = Shared().state.GetFunction("resumePlain");
  for (auto _ : st) fn.Call();
  st.SetItemsProcessed(st.iterations() * kCoroutines);
}

}  // namespace

BENCHMARK(Waits_StepEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Waits_WaitZeroSecondsEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Waits_PlainResumeLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"10,000 coroutine.step() waits, a frame / a plain Lua resume loop", "Waits_StepEveryFrame",
        "Waits_PlainResumeLoop", "1.3x or less"},
       {"10,000 coroutine.wait(0) waits, a frame / a plain Lua resume loop",
        "Waits_WaitZeroSecondsEveryFrame", "Waits_PlainResumeLoop", "1.3x or less"}});
}
