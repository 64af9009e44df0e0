// The cost of one frame of the engine's loop over 10,000 objects with one updating
// component each, against a plain loop calling Update on the same component objects.
// The program prints the ratio of each pair after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace {

using namespace quill::engine;

constexpr int kObjects = 10000;

// Advances a number by the frame time: the least an updating component does.
class Counter final : public Behaviour {
 public:
  void Awake() override { time_ = &world().time(); }
  void Update() override { value_ += time_->deltaTime; }
  double value() const { return value_; }

 private:
  const Time* time_ = nullptr;
  double value_ = 0;
};

// Moves its object: a write through the transform's cache on every frame.
class Mover final : public Behaviour {
 public:
  void Awake() override { time_ = &world().time(); }
  void Update() override {
    Transform* t = transform();
    Vector3 p = t->localPosition();
    p.x += static_cast<float>(time_->deltaTime);
    t->SetLocalPosition(p);
  }

 private:
  const Time* time_ = nullptr;
};

template <class T>
std::vector<Component*> Populate() {
  std::vector<Component*> components;
  components.reserve(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    components.push_back(GameObject::Create("object " + std::to_string(i))->AddComponent<T>());
  }
  return components;
}

template <class T>
void FrameLoop(benchmark::State& state) {
  World world;
  world.log().SetStderrLevel(LogLevel::Off);
  Populate<T>();
  world.loop().Step();  // Start runs once; hooks that are not overridden drop out
  for (auto _ : state) world.loop().Step();
  state.counters["objects"] = kObjects;
}

template <class T>
void PlainLoop(benchmark::State& state) {
  World world;
  std::vector<Component*> components = Populate<T>();
  world.loop().Step();
  for (auto _ : state) {
    for (Component* c : components) c->Update();
    benchmark::ClobberMemory();
  }
  state.counters["objects"] = kObjects;
}

BENCHMARK(FrameLoop<Counter>)->Name("FrameLoop/Counter")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop<Counter>)->Name("PlainLoop/Counter")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameLoop<Mover>)->Name("FrameLoop/Mover")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop<Mover>)->Name("PlainLoop/Mover")->Unit(benchmark::kMicrosecond);

// Keeps each run's time per frame (every repetition) so that the ratio of the medians
// can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Single runs, repetitions, or (with --benchmark_report_aggregates_only) the median.
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || median) {
        times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const char* kind : {"Counter", "Mover"}) {
      double loop = Median(std::string("FrameLoop/") + kind);
      double plain = Median(std::string("PlainLoop/") + kind);
      if (loop <= 0 || plain <= 0) continue;
      std::printf("frame loop / plain loop (%s, %d objects): %.2fx (median per frame %.1f us / %.1f us)\n", kind,
                  kObjects, loop / plain, loop, plain);
    }
  }

 private:
  double Median(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
