/*
 * Checks the timer service on a clock that moves exactly 50 ms with each frame, so every expected
 * call time can be worked out by hand. Delays, intervals and durations go in mostly as seconds and
 * are kept as whole milliseconds. A timer with no delay gets its first call inside AddTimer, and
 * later calls come from stepping the world. The tests also cover callbacks that change the timer
 * list during a pass, callbacks that throw, and the pool that ended timers return to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/frame/ManualClock.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "resources/GameTimerTask.h"

namespace quill::testing {
namespace {

// Frames of exactly 50 ms, so the millisecond arithmetic is plain to read.
class TimerTest : public ::testing::Test {
 protected:
  TimerTest() : world(std::make_unique<engine::ManualClock>(0.05)), log(world.log()) {
    // Some tests provoke errors on purpose. This keeps them off the console while the capture
    // still records them.
    world.log().SetStderrLevel(engine::LogLevel::Off);
    timers = engine::GameObject::Create("GameMgr")->AddComponent<resources::GameTimerTask>();
    Step();  // the frame time is known from the first frame on
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.loop().Step();
  }
  // A callback that records the timer's time at each call.
  // A callback that records its timer's time at each call (the timer gets id `id`).
  resources::GameTimerTask::Action Recorder(int id, std::vector<std::int64_t>& at) {
    // The id has to be given beforehand, because a timer without delay calls back before AddTimer
    // has returned it. Ids start at 1 in a new service. The vector is held by reference and must
    // outlive the timer.
    return [this, id, &at] {
      const resources::GameTimerTask::Timer* t = timers->Find(id);
      at.push_back(t ? t->time : -1);
      return true;
    };
  }

  // The declaration order matters: the capture is built from the world's log, so the world must be
  // constructed before it and destroyed after it.
  engine::World world;
  engine::LogCapture log;
  resources::GameTimerTask* timers = nullptr;
};

TEST_F(TimerTest, ZeroDelayCallsInsideAddTimerAndThenEveryFrame) {
  int calls = 0;
  // The callback counts and returns true, which keeps the timer going; a false result from this
  // first call would drop it.
  int id = timers->AddTimer([&] { return ++calls > 0; }, 0, 0, 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(calls, 1);
  Step(3);
  EXPECT_EQ(calls, 4);
  // Time moves on after each call. The calls saw 0, 50, 100 and 150, so the timer now stands at
  // 200.
  EXPECT_EQ(timers->Find(id)->time, 4 * 50);
}

TEST_F(TimerTest, AFalseFirstCallOrNoCallbackGivesMinusOneAndNoCallbackUsesNoId) {
  int calls = 0;
  EXPECT_EQ(timers->AddTimer(nullptr, 0, 0, 0), -1);
  // This callback runs once inside AddTimer and returns false, so no timer remains, yet the id is
  // spent. The null callback before it was turned down without using one.
  EXPECT_EQ(timers->AddTimer(
                [&] {
                  ++calls;
                  return false;
                },
                0, 0, 0),
            -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timers->activeCount(), 0u);
  EXPECT_EQ(timers->AddTimer([] { return true; }, 1, 0, 0), 2);  // id 1 went to the false one
}

TEST_F(TimerTest, DelayThenIntervalOnTheSteppedClock) {
  std::vector<std::int64_t> at;
  EXPECT_EQ(timers->AddTimer(Recorder(1, at), 0.5, 0.1f, 0), 1);
  // The tenth step reaches 500 and the twentieth 1000, which is the last entry expected.
  Step(20);
  // Due at time >= 500, then whenever time - 500 reaches 100, 200, ...
  EXPECT_EQ(at, (std::vector<std::int64_t>{500, 600, 700, 800, 900, 1000}));
}

TEST_F(TimerTest, LateCallsDoNotCatchUp) {
  std::vector<std::int64_t> at;
  // The interval here is in milliseconds. Each call moves the due time on by just one interval,
  // and a frame makes at most one call: at 100 both 60 and 90 have passed, but the timer is called
  // once.
  EXPECT_EQ(timers->AddIntsTimer(Recorder(1, at), 0, 30, 0), 1);
  Step(3);
  // Frames of 50 ms: due at 0, 30 (run at 50), 60 (run at 100), 90 (run at 150).
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 50, 100, 150}));
}

TEST_F(TimerTest, DurationEndsTheTimerAfterThatRunsDueCall) {
  std::vector<std::int64_t> at;
  // The end is tested after the due call. At 300 the timer goes on; at 350 it is called once more
  // and then ends, which makes eight calls.
  EXPECT_EQ(timers->AddTimer(Recorder(1, at), 0, 0, 0.3f), 1);
  Step(10);
  EXPECT_EQ(at, (std::vector<std::int64_t>{0, 50, 100, 150, 200, 250, 300, 350}));
  EXPECT_EQ(timers->Find(1), nullptr);
  EXPECT_EQ(timers->pooledCount(), 1u);
}

TEST_F(TimerTest, ModifyTimerDurationAddsMilliseconds) {
  std::vector<std::int64_t> at;
  int id = timers->AddTimer(Recorder(1, at), 0, 0, 0.1f);
  // The change is given in seconds and the field is in milliseconds: 100 + 100 = 200, then 200 -
  // 150 = 50. A negative change shortens the timer.
  timers->ModifyTimerDuration(id, 0.1f);
  EXPECT_EQ(timers->Find(id)->duration, 200);
  timers->ModifyTimerDuration(id, -0.15f);
  EXPECT_EQ(timers->Find(id)->duration, 50);
}

TEST_F(TimerTest, SecondsConvertInFloatAndDoubleAndTruncate) {
  // The fraction is cut off, not rounded: 1.5 ms and 1.9 ms both become 1, and 1004.9 ms becomes
  // 1004.
  int id = timers->AddTimer([] { return true; }, 0.0015, 0.0019f, 1.0049f);
  const resources::GameTimerTask::Timer* t = timers->Find(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->delay, 1);
  EXPECT_EQ(t->interval, 1);
  EXPECT_EQ(t->duration, 1004);
  // Values a plain cast could not hold saturate instead of being undefined.
  int odd = timers->AddTimer([] { return true; }, std::nan(""), 1e30f, -1e30f);
  EXPECT_EQ(timers->Find(odd)->delay, 0);
  EXPECT_EQ(timers->Find(odd)->interval, std::numeric_limits<std::int64_t>::max());
}

TEST_F(TimerTest, ATimerRemovedDuringThePassStillRunsOnceInIt) {
  int bCalls = 0;
  // Declared before the first timer so that its callback can capture the variable; the id is
  // filled in below, before any pass runs.
  int b = 0;
  int a = timers->AddTimer(
      [&] {
        timers->RemoveTimer(b);
        return true;
      },
      0.05, 0, 0);
  b = timers->AddTimer([&] { return ++bCalls > 0; }, 0.05, 0, 0);
  ASSERT_GT(a, 0);
  Step();  // a removes b, but b was in this pass's snapshot
  EXPECT_EQ(bCalls, 1);
  Step();
  EXPECT_EQ(bCalls, 1);
  // The first timer stays active. In the second pass it removes b again, which has no effect on an
  // id that is already gone.
  EXPECT_EQ(timers->activeCount(), 1u);
}

TEST_F(TimerTest, ACallbackMayRemoveItsOwnTimerAndAddANewOne) {
  int id = 0;
  int added = 0;
  std::vector<int> seen;
  id = timers->AddTimer(
      [&] {
        // Returning true afterwards does not bring the removed timer back, so it is called only
        // once in two steps. The new timer waits a full second and is not due within these 100 ms.
        timers->RemoveTimer(id);
        added = timers->AddTimer(
            [&] {
              seen.push_back(2);
              return true;
            },
            1, 0, 0);
        seen.push_back(1);
        return true;
      },
      0.05, 0, 0);
  Step(2);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_NE(timers->Find(added), nullptr);
  EXPECT_EQ(timers->Find(id), nullptr);
}

TEST_F(TimerTest, AnErrorEndsThatTimerOnly) {
  int other = 0;
  // The throw must not leave the pass: the second timer still runs in the same frame and again in
  // the next, giving 2, while the first is dropped and its message logged.
  timers->AddTimer([]() -> bool { throw std::runtime_error("boom"); }, 0.05, 0, 0);
  timers->AddTimer([&] { return ++other > 0; }, 0.05, 0, 0);
  Step(2);
  EXPECT_EQ(other, 2);
  EXPECT_EQ(timers->activeCount(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
}

TEST_F(TimerTest, RemoveAndClearIgnoreOtherIdsAndPoolTheTimers) {
  int id = timers->AddTimer([] { return true; }, 1, 0, 0);
  timers->AddTimer([] { return true; }, 1, 0, 0);
  // Ids that belong to no timer are ignored, so both timers stay active.
  timers->RemoveTimer(0);
  timers->RemoveTimer(-1);
  timers->RemoveTimer(99);
  EXPECT_EQ(timers->activeCount(), 2u);
  // Each timer taken out goes to the pool: one here, the other through ClearTimer, and the next
  // AddTimer takes one back out.
  timers->RemoveTimer(id);
  EXPECT_EQ(timers->pooledCount(), 1u);
  timers->ClearTimer();
  EXPECT_EQ(timers->activeCount(), 0u);
  EXPECT_EQ(timers->pooledCount(), 2u);
  // A new timer comes from the front of the pool.
  timers->AddTimer([] { return true; }, 1, 0, 0);
  EXPECT_EQ(timers->pooledCount(), 1u);
}

TEST_F(TimerTest, ASecondServiceDestroysItsOwnObject) {
  EXPECT_EQ(resources::GameTimerTask::TimerTask(), timers);
  engine::Handle<engine::GameObject> second = engine::GameObject::Create("Second");
  // Only one service may exist. The newcomer destroys the object that carries it, which the handle
  // shows after the frame, and TimerTask goes on returning the first.
  second->AddComponent<resources::GameTimerTask>();
  Step();
  EXPECT_FALSE(second.Alive());
  EXPECT_EQ(resources::GameTimerTask::TimerTask(), timers);
}

}  // namespace
}  // namespace quill::testing
