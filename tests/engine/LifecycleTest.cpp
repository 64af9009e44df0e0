#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/World.h"

namespace quill::engine {
namespace {

using testing::Recorder;
using Journal = std::vector<std::string>;

TEST(Lifecycle, CreationEnableFirstFrameUpdateInOrder) {
  Journal journal;  // outlives the World: teardown still runs OnDisable/OnDestroy
  World world;
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Recorder>(&journal);
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));

  journal.clear();
  world.loop().Step();  // 1/60 s: no fixed step is due yet (0.02 s)
  EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.LateUpdate"}));

  journal.clear();
  world.loop().Step();  // 2/60 s accumulated: one fixed step
  EXPECT_EQ(journal, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

}  // namespace
}  // namespace quill::engine
