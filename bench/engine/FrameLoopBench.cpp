// The cost of one frame of the engine's loop over 100,000 objects with one updating
// component each, against a plain loop calling Update on the same component objects.
// The program prints the ratio of each pair after the table.

#include <benchmark/benchmark.h>

#include "common/RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace {

using namespace quill::engine;

constexpr int kObjects = 100000;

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

}  // namespace

int main(int argc, char** argv) {
  const std::string objects = std::to_string(kObjects) + " objects";
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"frame loop / plain loop, per frame (" + objects + ", counter)", "FrameLoop/Counter",
        "PlainLoop/Counter", "1.5x or less"},
       {"frame loop / plain loop, per frame (" + objects + ", mover)", "FrameLoop/Mover",
        "PlainLoop/Mover", "1.5x or less"}});
}
