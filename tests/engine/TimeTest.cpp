#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/frame/ManualClock.h"

namespace quill::engine {
namespace {

struct FixedCounter : Behaviour {
  int fixedSteps = 0;
  double deltaSeenInFixed = -1;
  std::vector<int> stepsPerFrame;
  int stepsThisFrame = 0;
  void FixedUpdate() override {
    ++fixedSteps;
    ++stepsThisFrame;
    deltaSeenInFixed = world().time().deltaTime;
  }
  void Update() override {
    stepsPerFrame.push_back(stepsThisFrame);
    stepsThisFrame = 0;
  }
};

struct FixedStepCase {
  double frameSeconds;
  double fixedDeltaTime;
  double timeScale;
  std::vector<int> expectedStepsPerFrame;
};

class FixedStep : public ::testing::TestWithParam<FixedStepCase> {};

TEST_P(FixedStep, FollowsAccumulatedScaledTime) {
  const FixedStepCase& c = GetParam();
  World world(std::make_unique<ManualClock>(c.frameSeconds));
  world.time().fixedDeltaTime = c.fixedDeltaTime;
  world.time().timeScale = c.timeScale;
  auto* counter = GameObject::Create("c")->AddComponent<FixedCounter>();
  for (std::size_t i = 0; i < c.expectedStepsPerFrame.size(); ++i) world.loop().Step();
  EXPECT_EQ(counter->stepsPerFrame, c.expectedStepsPerFrame);
  EXPECT_TRUE(std::isfinite(world.time().time));
  if (counter->fixedSteps > 0) {
    EXPECT_DOUBLE_EQ(counter->deltaSeenInFixed, c.fixedDeltaTime);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, FixedStep,
    ::testing::Values(
        // Two frames of 1/60 s make one step of 0.02 s; six frames (0.1 s) make five.
        FixedStepCase{1.0 / 60, 0.02, 1, {0, 1, 1, 1, 1, 1}},
        // 0.05 s frames: 2.5 steps per frame, the half carried over.
        FixedStepCase{0.05, 0.02, 1, {2, 3, 2, 3}},
        // Exactly one step per frame, however the sums round.
        FixedStepCase{0.02, 0.02, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Half speed: 0.025 scaled seconds per frame.
        FixedStepCase{0.05, 0.02, 0.5, {1, 1, 1, 2}},
        // Paused game time: no fixed steps; a negative or NaN scale counts as paused.
        FixedStepCase{0.05, 0.02, 0, {0, 0, 0}}, FixedStepCase{0.05, 0.02, -1, {0, 0}},
        FixedStepCase{0.05, 0.02, std::nan(""), {0, 0}},
        // A stall of 2 s counts as maximumDeltaTime (1/3 s): 16 steps, remainder carried.
        FixedStepCase{2.0, 0.02, 1, {16, 17, 17}}));

TEST(Time, ScaledAndUnscaledTimeAdvanceByExactFrames) {
  World world(std::make_unique<ManualClock>(1.0 / 60));
  world.loop().Step();
  world.loop().Step();
  const Time& t = world.time();
  EXPECT_EQ(t.frameCount, 2);
  EXPECT_DOUBLE_EQ(t.deltaTime, 1.0 / 60);
  EXPECT_DOUBLE_EQ(t.time, 2.0 / 60);
  EXPECT_DOUBLE_EQ(t.unscaledTime, 2.0 / 60);
  EXPECT_DOUBLE_EQ(t.realtimeSinceStartup, 2.0 / 60);

  world.time().timeScale = 0.5;
  world.loop().Step();
  EXPECT_DOUBLE_EQ(t.deltaTime, 0.5 / 60);
  EXPECT_DOUBLE_EQ(t.unscaledDeltaTime, 1.0 / 60);
  EXPECT_DOUBLE_EQ(t.time, 2.5 / 60);
  EXPECT_DOUBLE_EQ(t.unscaledTime, 3.0 / 60);
}

}  // namespace
}  // namespace quill::engine

namespace quill::engine {
namespace {

TEST(RealClock, FramesMoveForwardInRealTime) {
  World world(std::make_unique<RealClock>());
  world.application().targetFrameRate = 500;
  world.loop().Run(3);
  EXPECT_EQ(world.time().frameCount, 3);
  EXPECT_GT(world.time().unscaledTime, 0);
  EXPECT_GE(world.clock().Now(), world.time().realtimeSinceStartup);
  EXPECT_GT(world.time().realtimeSinceStartup, 0);
}

}  // namespace
}  // namespace quill::engine
