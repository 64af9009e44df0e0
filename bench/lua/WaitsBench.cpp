// The scripts' frame-stepped waits as the host ticks them, against plain Lua doing the least
// the same work needs, in the same state:
//  - 10,000 coroutines that each wait one frame (coroutine.step) in a loop, one frame stepped
//    by the engine's frame loop, vs a Lua loop resuming as many coroutines of the same shape
//    (started by coroutine.start, calling their wait through a global table as the others
//    call coroutine.step) whose wait is a bare yield, resumed by LuaJIT's own
//    coroutine.resume (the scripts' one tells the waits that a script resumes a coroutine);
//  - the same with coroutine.wait(0), a wait of game time.
// Both sides count their resumptions; a run that did not resume every coroutine once an
// iteration fails. Each benchmark warms up first, and the repetitions of all three run in a
// random interleaving (the defaults here), so that the traces have formed and the
// machine's load falls alike on both sides of a ratio.
// Target: within 1.3x of the plain loop, flat as the count grows (before: each wait was an
// engine task found by a scan of all of them, quadratic).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/RatioReporter.h"
#include "engine/frame/ManualClock.h"
#include "engine/runtime/World.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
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
    state.DoString("rawResume = coroutine.resume", "=bench");
    state.Start();
    waits = std::make_unique<lua::ScriptWaits>(
        state, *engine::GameObject::Create("host")->AddComponent<Host>());
    // Both sets are made by coroutine.start in the same loop (so that they lie alike in
    // memory) and run the same body; what is left between them is the scheduler's own cost.
    state.DoString("N = " + std::to_string(kCoroutines) + R"(
      waited, resumed, mode = 0, 0, "step"
      local yield, resume = coroutine.yield, rawResume
      local function bareWait() yield() end
      bare = { step = bareWait, wait = bareWait }
      local plain = {}
      for i = 1, N do
        coroutine.start(function()
          while true do
            waited = waited + 1
            if mode == "step" then coroutine.step() else coroutine.wait(0) end
          end
        end)
        plain[i] = coroutine.start(function()
          while true do
            resumed = resumed + 1
            if mode == "step" then bare.step() else bare.wait(0) end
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
  double Count(const char* name) {
    return state.DoString(std::string("return ") + name)[0].As<double>();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Fails the run unless `counter` grew by one per coroutine and iteration.
void CheckEveryCoroutineRan(benchmark::State& st, const char* counter, double before) {
  const double ran = Shared().Count(counter) - before;
  if (ran != static_cast<double>(st.iterations()) * kCoroutines)
    st.SkipWithError("not every coroutine was resumed once an iteration");
  st.SetItemsProcessed(st.iterations() * kCoroutines);
}

void Waits(benchmark::State& st, const char* mode) {
  Fixture& f = Shared();
  f.state.DoString(std::string("mode = '") + mode + "'");
  f.world.loop().Step();  // every coroutine now waits as the mode says
  const double before = f.Count("waited");
  for (auto _ : st) f.world.loop().Step();
  CheckEveryCoroutineRan(st, "waited", before);
}

void Waits_StepEveryFrame(benchmark::State& st) {
  Waits(st, "step");
}
void Waits_WaitZeroSecondsEveryFrame(benchmark::State& st) {
  Waits(st, "wait");
}
void Waits_PlainResumeLoop(benchmark::State& st) {
  lua::Function fn = Shared().state.GetFunction("resumePlain");
  const double before = Shared().Count("resumed");
  for (auto _ : st) fn.Call();
  CheckEveryCoroutineRan(st, "resumed", before);
}

}  // namespace

BENCHMARK(Waits_StepEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Waits_WaitZeroSecondsEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Waits_PlainResumeLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Defaults that the command line may override (a later flag wins).
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string warmUp = "--benchmark_min_warmup_time=0.3";
  args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), warmUp.data()});
  int count = static_cast<int>(args.size());
  return quill::bench::RunWithRatios(
      count, args.data(),
      {{"10,000 coroutine.step() waits, a frame / a plain Lua resume loop", "Waits_StepEveryFrame",
        "Waits_PlainResumeLoop", "1.3x or less"},
       {"10,000 coroutine.wait(0) waits, a frame / a plain Lua resume loop",
        "Waits_WaitZeroSecondsEveryFrame", "Waits_PlainResumeLoop", "1.3x or less"}});
}
