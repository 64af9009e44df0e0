// Building, walking and destroying a scene tree 100,000 deep (each object made under the
// deepest one, keeping its world position, as a script does it) against the same number of
// objects side by side under one parent: a deep tree costs what a flat one does.
// The program prints the ratio of each pair after the table.

#include <benchmark/benchmark.h>

#include "common/RatioReporter.h"

#include <string>

#include "engine/Engine.h"

namespace {

using namespace quill::engine;

constexpr int kObjects = 100000;

// Each new object under the previous one (deep) or under the root (flat); then a read of the
// last object's world position after the root moved, and the tree's destruction.
void Build(benchmark::State& state, bool deep) {
  World world;
  world.log().SetStderrLevel(LogLevel::Off);
  for (auto _ : state) {
    GameObject* root = GameObject::Create("root");
    Transform* last = root->transform();
    for (int i = 0; i < kObjects; ++i) {
      GameObject* o = GameObject::Create("n");
      o->transform()->SetParent(deep ? last : root->transform(), true);
      last = o->transform();
    }
    root->transform()->SetLocalPosition({1, 0, 0});
    benchmark::DoNotOptimize(last->position());
    DestroyImmediate(root);
  }
  state.counters["objects"] = kObjects;
}

void DeepTree(benchmark::State& state) {
  Build(state, true);
}
void FlatTree(benchmark::State& state) {
  Build(state, false);
}

BENCHMARK(DeepTree)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(argc, argv,
                                     {{"deep tree / flat tree, built, moved and destroyed (" +
                                           std::to_string(kObjects) + " objects)",
                                       "DeepTree", "FlatTree", "2x or less"}});
}
