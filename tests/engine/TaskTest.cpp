/*
 * Runs coroutine tasks in a World that is stepped by hand, and checks in which frame they resume,
 * what stops them and when their frames are freed. StartTask runs a body at once up to its first
 * wait; later progress comes from Step. The coroutine lambdas take pointers as parameters instead
 * of capturing, because parameters are copied into the coroutine frame while the lambda object
 * dies at the end of the StartTask statement.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/frame/ManualClock.h"

namespace quill::engine {
namespace {

using Journal = std::vector<std::string>;

// Marks when its coroutine frame is destroyed.
struct FrameProbe {
  // Points at a flag of the test, because the probe itself is gone with the frame by the time the
  // test looks.
  bool* destroyed;
  ~FrameProbe() { *destroyed = true; }
};

// Gives tasks an owner and nothing else; the tests start them from outside.
struct Host : Behaviour {};

// Frame numbers at which a task resumed, to check each wait against exact frame times.
Task Waits(Journal* journal, World* world) {
  // Capturing by reference holds across the waits, since journal and world are parameters kept in
  // the coroutine frame.
  auto note = [&](const char* what) {
    journal->push_back(std::string(what) + "@" + std::to_string(world->time().frameCount));
  };
  note("start");
  co_await NextFrame();
  note("next");
  co_await WaitFrames(2);
  note("frames");
  co_await WaitForSeconds(0.05);  // three frames of 1/60 s
  note("seconds");
  co_await WaitForEndOfFrame();
  note("end");
  co_await WaitForSecondsRealtime(1.0 / 60);
  note("real");
}

TEST(Tasks, WaitsResumeAtTheRightFrames) {
  Journal journal;
  World world(std::make_unique<ManualClock>(1.0 / 60));
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  world.loop().Step();  // frame 1
  TaskHandle handle = host->StartTask(Waits(&journal, &world));
  EXPECT_TRUE(world.tasks().IsRunning(handle));
  // Ten steps lead to frame 11, past the last resume in frame 8, so the checks on handle and count
  // see a finished task.
  for (int i = 0; i < 10; ++i) world.loop().Step();
  // Start runs inside StartTask, still in frame 1. One frame on is 2, two more are 4, and 0.05 s
  // is three frames of 1/60 s, which gives 7. The end of frame 7 belongs to the same frame, and
  // 1/60 s of real time leads to 8.
  EXPECT_EQ(journal, (Journal{"start@1", "next@2", "frames@4", "seconds@7", "end@7", "real@8"}));
  EXPECT_FALSE(world.tasks().IsRunning(handle));
  EXPECT_EQ(world.tasks().Count(), 0u);
}

TEST(Tasks, EndOfFrameComesAfterLateUpdateAndDestruction) {
  Journal journal;
  World world;
  struct Late : Behaviour {
    Journal* journal;
    explicit Late(Journal* j) : journal(j) {}
    void LateUpdate() override { journal->push_back("LateUpdate"); }
    void OnDestroy() override { journal->push_back("OnDestroy"); }
  };
  GameObject* doomed = GameObject::Create("doomed");
  doomed->AddComponent<Late>(&journal);
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  host->StartTask([](Journal* j, GameObject* d) -> Task {
    // Destroy takes effect late: the object still gets LateUpdate in the coming frame, then
    // OnDestroy, and the task resumes after both.
    Destroy(d);
    co_await WaitForEndOfFrame();
    j->push_back("end of frame");
  }(&journal, doomed));
  world.loop().Step();
  EXPECT_EQ(journal, (Journal{"LateUpdate", "OnDestroy", "end of frame"}));
}

TEST(Tasks, WaitUntilChecksOncePerFrame) {
  World world;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  int checks = 0;
  bool ready = false;
  bool done = false;
  host->StartTask([](int* c, bool* r, bool* d) -> Task {
    co_await WaitUntil([=] {
      ++*c;
      return *r;
    });
    *d = true;
  }(&checks, &ready, &done));
  world.loop().Step();
  world.loop().Step();
  // StartTask does not evaluate the predicate, so two steps make two checks. The third check sees
  // ready and resumes the task in that same frame.
  EXPECT_EQ(checks, 2);
  ready = true;
  world.loop().Step();
  EXPECT_TRUE(done);
  EXPECT_EQ(checks, 3);
}

struct StopCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and get all they need as
  // arguments.
  void (*stop)(World&, Host*, TaskHandle);
};

class TasksStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(TasksStop, AndTheirFramesAreDestroyed) {
  World world;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  bool destroyed = false;
  int steps = 0;
  TaskHandle handle = host->StartTask([](bool* d, int* s) -> Task {
    FrameProbe probe{d};
    for (;;) {
      ++*s;
      co_await NextFrame();
    }
  }(&destroyed, &steps));
  world.loop().Step();
  // One pass ran inside StartTask and one in the step.
  ASSERT_EQ(steps, 2);
  // Some cases destroy the host, so it must not be touched after this call; the handle and the
  // flags remain usable.
  GetParam().stop(world, host, handle);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(world.tasks().IsRunning(handle));
  // Read after the stop because the Destroy case steps a frame of its own, in which the count may
  // still grow.
  const int stepsWhenStopped = steps;
  world.loop().Step();
  EXPECT_EQ(steps, stepsWhenStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, TasksStop,
    ::testing::Values(
        StopCase{"StopTask", [](World&, Host* h, TaskHandle t) { h->StopTask(t); }},
        StopCase{"StopAllTasks", [](World&, Host* h, TaskHandle) { h->StopAllTasks(); }},
        StopCase{"Disable", [](World&, Host* h, TaskHandle) { h->SetEnabled(false); }},
        StopCase{"Deactivate",
                 [](World&, Host* h, TaskHandle) { h->gameObject()->SetActive(false); }},
        StopCase{"Destroy",
                 [](World& w, Host* h, TaskHandle) {
                   // Destroy is deferred, so this case needs a frame before the task can be gone;
                   // DestroyImmediate in the next case needs none.
                   Destroy(h);
                   w.loop().Step();
                 }},
        StopCase{"DestroyObject",
                 [](World&, Host* h, TaskHandle) { DestroyImmediate(h->gameObject()); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(Tasks, ATaskMayDestroyOrDisableItsOwnOwner) {
  World world;
  bool destroyed = false;
  bool ranOn = false;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  // A Handle turns false once its object is destroyed, whereas the raw host pointer would dangle.
  Handle<GameObject> object(host->gameObject());
  host->StartTask([](Host* owner, bool* d, bool* r) -> Task {
    FrameProbe probe{d};
    co_await NextFrame();
    // From here on owner dangles. The next line is still valid because r lives in the running
    // coroutine frame and points at a local of the test.
    DestroyImmediate(owner->gameObject());
    *r = true;  // the frame lives on until the next wait
    co_await NextFrame();
    *r = false;  // never reached
  }(host, &destroyed, &ranOn));
  world.loop().Step();
  world.loop().Step();
  EXPECT_FALSE(object);
  EXPECT_TRUE(ranOn);
  EXPECT_TRUE(destroyed);

  Host* second = GameObject::Create("h2")->AddComponent<Host>();
  bool destroyed2 = false;
  second->StartTask([](Host* owner, bool* d) -> Task {
    FrameProbe probe{d};
    owner->SetEnabled(false);
    co_await NextFrame();
  }(second, &destroyed2));
  // No step has run: the task disabled its owner inside StartTask, so its frame went at the first
  // wait.
  EXPECT_TRUE(destroyed2);
  EXPECT_EQ(world.tasks().Count(), 0u);
}

TEST(Tasks, AreRefusedOnAnInactiveComponentAndErrorsAreLogged) {
  World world;
  LogCapture capture;
  GameObject* go = GameObject::Create("h");
  Host* host = go->AddComponent<Host>();
  host->SetEnabled(false);
  // A refused start gives back a handle that tests false, and the body never runs.
  EXPECT_FALSE(host->StartTask([]() -> Task { co_return; }()));
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Task not started: \"h\""));

  host->SetEnabled(true);
  host->StartTask([]() -> Task {
    // Waiting first moves the throw out of StartTask and into the step below, where it is logged
    // and the task dropped.
    co_await NextFrame();
    throw std::runtime_error("task fault");
  }());
  world.loop().Step();
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "Exception in a task of \"h\" (Host): task fault"))
      << capture.Text();
  EXPECT_EQ(world.tasks().Count(), 0u);
}

TEST(Tasks, StepperRunsOnceAtOnceAndThenEveryFrame) {
  World world;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  int calls = 0;
  // Returning true asks for another call. Calls 1 and 2 return true, call 3 returns false, so the
  // last three of the five steps call nothing.
  host->StartStepper([&] { return ++calls < 3; });
  EXPECT_EQ(calls, 1);
  for (int i = 0; i < 5; ++i) world.loop().Step();
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quill::engine

namespace quill::engine {
namespace {

TEST(Tasks, GameTimeWaitsPauseWithTimeScaleZeroRealTimeWaitsDoNot) {
  World world(std::make_unique<ManualClock>(0.1));
  world.time().timeScale = 0;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  bool scaledDone = false;
  bool realDone = false;
  host->StartTask([](bool* d) -> Task {
    co_await WaitForSeconds(0.15);
    *d = true;
  }(&scaledDone));
  host->StartTask([](bool* d) -> Task {
    co_await WaitForSecondsRealtime(0.15);
    *d = true;
  }(&realDone));
  for (int i = 0; i < 5; ++i) world.loop().Step();
  EXPECT_TRUE(realDone);
  EXPECT_FALSE(scaledDone);
  // Five frames at scale 0 added no game time to the first wait. From here 0.1 s + 0.1 s covers
  // its 0.15 s, so it takes two steps.
  world.time().timeScale = 1;
  world.loop().Step();
  world.loop().Step();
  EXPECT_TRUE(scaledDone);
}

TEST(Tasks, APredicateMayEndItsOwnTask) {
  World world;
  Host* host = GameObject::Create("h")->AddComponent<Host>();
  Handle<Host> handle(host);
  host->StartTask([](Host* owner) -> Task {
    co_await WaitUntil([owner] {
      // The owner and its task go while the wait is still evaluating this predicate, and the
      // answer is true as well, so the engine must not resume a task that has ended.
      DestroyImmediate(owner->gameObject());
      return true;
    });
  }(host));
  world.loop().Step();
  EXPECT_FALSE(handle);
  EXPECT_EQ(world.tasks().Count(), 0u);
}

TEST(FrameLoop, AStepFromInsideAFrameIsRefused) {
  World world;
  struct Nested : Behaviour {
    void Update() override { world().loop().Step(); }
  };
  GameObject::Create("n")->AddComponent<Nested>();
  LogCapture capture;
  world.loop().Step();
  // A count of 1 shows that the inner Step did not begin a frame. Had it been accepted, Update
  // would have called itself without end.
  EXPECT_EQ(world.time().frameCount, 1);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "called from inside a frame"));
}

}  // namespace
}  // namespace quill::engine
