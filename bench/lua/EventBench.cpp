// The scripts' events as the host fires them every frame, against plain Lua doing the same
// calls in the same state:
//  - firing UpdateBeat with 10,000 handlers (half with an object) vs a Lua loop calling the
//    same functions with the same arguments;
//  - adding 10,000 handlers and removing them again vs appending to and clearing a table.
// Targets: firing within 2x of the plain loop; adding and removing in constant time, so the
// ratio stays flat as the count grows (10,000 adds were 305 ms before, quadratic).
#include <benchmark/benchmark.h>

#include <memory>

#include "common/RatioReporter.h"
#include "engine/runtime/World.h"
#include "lua/Convert.h"
#include "lua/State.h"

namespace {

using namespace quill;

constexpr int kHandlers = 10000;

struct Fixture {
  engine::World world;
  lua::State state{std::make_shared<lua::ScriptLoader>()};
  Fixture() {
    state.Start();
    state.DoString("N = " + std::to_string(kHandlers) + R"(
      counter = { n = 0 }
      local function tick(dt, udt) counter.n = counter.n + 1 end
      local function tickObj(self, dt, udt) self.n = self.n + 1 end
      plain = {}
      for i = 1, N do
        if i % 2 == 0 then
          local f = function(self, dt, udt) return tickObj(self, dt, udt) end
          UpdateBeat:Add(f, counter)
          plain[#plain + 1] = { func = f, obj = counter }
        else
          local f = function(dt, udt) return tick(dt, udt) end
          UpdateBeat:Add(f)
          plain[#plain + 1] = { func = f }
        end
      end
      function firePlain(dt, udt)
        for i = 1, #plain do
          local h = plain[i]
          if h.obj ~= nil then h.func(h.obj, dt, udt) else h.func(dt, udt) end
        end
      end
      function fireBeat(dt, udt) UpdateBeat(dt, udt) end
      local pending = {}
      for i = 1, N do pending[i] = function() end end
      function addRemoveEvent()
        local e = event("bench")
        for i = 1, N do e:Add(pending[i]) end
        for i = 1, N do e:Remove(pending[i]) end
      end
      function addRemovePlain()
        local t = {}
        for i = 1, N do t[#t + 1] = pending[i] end
        for i = 1, N do t[i] = nil end
      end
    )",
                   "=bench");
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Run(benchmark::State& st, const char* name) {
  lua::Function fn = Shared().state.GetFunction(name);
  for (auto _ : st) fn.Call(1.0 / 30, 1.0 / 30);
  st.SetItemsProcessed(st.iterations() * kHandlers);
}

void Events_FireUpdateBeat(benchmark::State& st) {
  Run(st, "fireBeat");
}
void Events_FirePlainLoop(benchmark::State& st) {
  Run(st, "firePlain");
}
void Events_AddRemove(benchmark::State& st) {
  Run(st, "addRemoveEvent");
}
void Events_AddRemovePlainTable(benchmark::State& st) {
  Run(st, "addRemovePlain");
}

}  // namespace

BENCHMARK(Events_FireUpdateBeat)->Unit(benchmark::kMicrosecond);
BENCHMARK(Events_FirePlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(Events_AddRemove)->Unit(benchmark::kMicrosecond);
BENCHMARK(Events_AddRemovePlainTable)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"UpdateBeat with 10,000 handlers / a plain Lua loop", "Events_FireUpdateBeat",
        "Events_FirePlainLoop", "1.3x or less"},
       {"10,000 Add and Remove / a plain table", "Events_AddRemove", "Events_AddRemovePlainTable",
        "flat as the count grows"}});
}
