/*
 * Pins down the order in which the engine calls component hooks, from Awake to OnDestroy, and what
 * happens when objects are inactive, disabled, destroyed or throwing. Most tests attach a Recorder
 * that appends "object.Hook" lines to a shared journal, step the loop, and compare the whole
 * journal, so an extra or missing call fails as well as a wrong order. Clearing the journal
 * between steps separates one frame from the next. Frames last 1/60 s and fixed steps 0.02 s, so
 * the first frame has no FixedUpdate and the second has one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/Engine.h"

namespace quill::engine {
namespace {

using testing::Recorder;
using Journal = std::vector<std::string>;

// The journal outlives the World in every test: teardown still runs OnDisable/OnDestroy.

TEST(Lifecycle, CreationEnableFirstFrameUpdateInOrder) {
  Journal journal;
  World world;
  GameObject* a = GameObject::Create("a");
  // Awake and OnEnable run inside this call when the object is active; Start waits for the next
  // frame.
  a->AddComponent<Recorder>(&journal);
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));

  journal.clear();
  world.loop().Step();  // 1/60 s: no fixed step is due yet (0.02 s)
  EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.LateUpdate"}));

  journal.clear();
  // The two frames add up to about 0.033 s, which is one step of 0.02 s with about 0.013 s left
  // over, not enough for a second.
  world.loop().Step();  // 2/60 s accumulated: one fixed step, before Update
  EXPECT_EQ(journal, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(Lifecycle, ComponentsAddedDuringAFrameStartAtTheNext) {
  Journal journal;
  World world;
  struct Spawner : Behaviour {
    Journal* journal;
    explicit Spawner(Journal* j) : journal(j) {}
    void Update() override {
      // The new object appears in the middle of the update pass. The flag keeps the later frame
      // from adding another one and muddling the journal.
      if (!spawned) GameObject::Create("late")->AddComponent<Recorder>(journal);
      spawned = true;
    }
    bool spawned = false;
  };
  GameObject::Create("spawner")->AddComponent<Spawner>(&journal);
  world.loop().Step();
  EXPECT_EQ(journal, (Journal{"late.Awake", "late.OnEnable"}));
  journal.clear();
  world.loop().Step();
  // Start comes before FixedUpdate, even though the fixed step is the first of the update hooks to
  // run in a frame.
  EXPECT_EQ(journal, (Journal{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
  Journal journal;
  World world;
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent);
  parent->AddComponent<Recorder>(&journal);
  child->AddComponent<Recorder>(&journal);
  struct Killer : Behaviour {
    Handle<GameObject> target;
    explicit Killer(GameObject* t) : target(t) {}
    void Update() override {
      // Waits for the second frame, so that the Start calls are already over and the journal shows
      // a plain frame followed by the destruction.
      if (world().time().frameCount == 2) Destroy(target.Get());
    }
  };
  GameObject::Create("killer")->AddComponent<Killer>(parent);
  world.loop().Step();  // both recorders start and update this frame
  journal.clear();
  // Made before the step because parent and child dangle after it; the handles are what can still
  // be asked.
  Handle<GameObject> p(parent), c(child);

  // Each hook runs for the parent before the child, and both OnDisable calls come before the first
  // OnDestroy.
  world.loop().Step();
  // The doomed objects still update and late-update in the frame of the Destroy call.
  EXPECT_EQ(journal,
            (Journal{"p.FixedUpdate", "c.FixedUpdate", "p.Update", "c.Update", "p.LateUpdate",
                     "c.LateUpdate", "p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  EXPECT_FALSE(p);
  EXPECT_FALSE(c);
  EXPECT_EQ(GameObject::Find("c"), nullptr);
}

TEST(Lifecycle, InactiveObjectsAreAwokenOnlyWhenActivated) {
  Journal journal;
  World world;
  GameObject* parent = GameObject::Create("p");
  // The child is itself active, but an inactive parent is enough to hold back its Awake.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent);
  child->AddComponent<Recorder>(&journal);
  world.loop().Step();
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(child->activeInHierarchy());

  parent->SetActive(true);
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable"}));
  // Switching off and on again repeats OnDisable and OnEnable but not Awake, which runs once in a
  // component's life.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
}

TEST(Lifecycle, DisabledBehaviourIsAwokenButNotStartedUntilEnabled) {
  Journal journal;
  World world;
  auto* go = GameObject::Create("a");
  // Adding by type would wake and enable the component at once. Building it first lets it be
  // disabled before the object sees it; the raw pointer is kept for later use, and ownership is
  // handed over two lines below.
  auto* recorder = std::make_unique<Recorder>(&journal).release();
  recorder->SetEnabled(false);
  go->AddComponent(std::unique_ptr<Component>(recorder));
  world.loop().Step();
  EXPECT_EQ(journal, (Journal{"a.Awake"}));

  recorder->SetEnabled(true);
  world.loop().Step();  // 2/60 s: the first fixed step is due
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                              "a.LateUpdate"}));
  journal.clear();
  // This time the component has already started, so disabling gives an OnDisable, and the next
  // frame calls nothing on it.
  recorder->SetEnabled(false);
  world.loop().Step();
  EXPECT_EQ(journal, (Journal{"a.OnDisable"}));
}

TEST(Lifecycle, DestroyingAComponentLeavesTheObject) {
  Journal journal;
  World world;
  GameObject* go = GameObject::Create("a");
  auto* recorder = go->AddComponent<Recorder>(&journal);
  Handle<Recorder> handle(recorder);
  // Called between frames, so it acts at the end of the next one. Until then the component lives
  // as usual and even gets its first Start.
  Destroy(recorder);
  EXPECT_TRUE(handle);  // until the end of the frame
  world.loop().Step();
  EXPECT_FALSE(handle);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                              "a.OnDisable", "a.OnDestroy"}));
}

TEST(Lifecycle, ComponentThatNeverWokeGetsNoOnDestroy) {
  Journal journal;
  World world;
  GameObject* go = GameObject::Create("a");
  // The object is inactive before the component arrives, so Awake never runs. Hooks come in pairs:
  // without an Awake there is no OnDestroy, and without an OnEnable no OnDisable.
  go->SetActive(false);
  go->AddComponent<Recorder>(&journal);
  DestroyImmediate(go);
  EXPECT_TRUE(journal.empty());
}

TEST(Lifecycle, ExceptionInUpdateIsLoggedAndTheLoopGoesOn) {
  Journal journal;
  World world;
  struct Throws : Behaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  GameObject::Create("faulty")->AddComponent<Throws>();
  GameObject::Create("fine")->AddComponent<Recorder>(&journal);
  LogCapture capture;
  world.loop().Step();
  world.loop().Step();
  // One error for each of the two frames: a component that throws is not switched off but called
  // again in the next frame. The message names the hook, the object and the type.
  EXPECT_EQ(capture.Count(LogLevel::Error, "Exception in Update of \"faulty\" (Throws): boom"), 2u)
      << capture.Text();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "fine.Update"), 2);
}

TEST(Lifecycle, ExceptionsInOtherHooksAreLoggedWithTheirName) {
  World world;
  // Each hook throws a different letter. All four errors must appear, so a failed Awake does not
  // keep Start, LateUpdate or OnDestroy from being called.
  struct ThrowsEverywhere : Behaviour {
    void Awake() override { throw std::runtime_error("a"); }
    void Start() override { throw std::runtime_error("s"); }
    void LateUpdate() override { throw std::runtime_error("l"); }
    void OnDestroy() override { throw std::runtime_error("d"); }
  };
  LogCapture capture;
  GameObject* go = GameObject::Create("x");
  go->AddComponent<ThrowsEverywhere>();
  world.loop().Step();
  DestroyImmediate(go);
  for (const char* hook : {"Awake", "Start", "LateUpdate", "OnDestroy"}) {
    EXPECT_TRUE(
        capture.Contains(LogLevel::Error, std::string("Exception in ") + hook + " of \"x\""))
        << hook;
  }
}

TEST(Lifecycle, OnlyComponentsWithAnUpdateAreCalledAndBaseCallsDoNotDropThem) {
  World world;
  struct Mid : Behaviour {};  // no Update of its own
  struct Leaf : Mid {
    int updates = 0;
    void Update() override {
      // Calling the base version must not make the loop take Leaf for a component without an
      // Update, which would stop the count at 1.
      Mid::Update();  // reaches Component::Update
      ++updates;
    }
  };
  struct Plain : Behaviour {};
  Leaf* leaf = GameObject::Create("leaf")->AddComponent<Leaf>();
  GameObject::Create("plain")->AddComponent<Plain>();
  // Passed as a plain Component, so the real type is not known at compile time. Whether it has an
  // Update must be found out in some other way, with the same result.
  GameObject::Create("erased")->AddComponent(std::unique_ptr<Component>(new Plain));
  world.loop().Step();
  world.loop().Step();
  EXPECT_EQ(leaf->updates, 2);
  // Leaf is the one component counted; the two Plain ones take no place in the update pass.
  EXPECT_EQ(world.loop().updateCount(), 1u);
}

TEST(Lifecycle, FocusAndQuitReachComponents) {
  Journal journal;
  World world;
  GameObject::Create("a")->AddComponent<Recorder>(&journal);
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Recorder>(&journal);
  // An inactive object is passed over for focus but, as the last check shows, is still told about
  // quitting.
  off->SetActive(false);
  journal.clear();
  world.SetFocus(false);
  EXPECT_EQ(journal, (Journal{"a.Focus(false)"}));
  EXPECT_FALSE(world.application().isFocused);

  journal.clear();
  struct Quitter : Behaviour {
    void Update() override { world().RequestQuit(); }
  };
  GameObject::Create("q")->AddComponent<Quitter>();
  // The limit is 100 frames, but the request made in the first one ends the run, so the count
  // returned is 1.
  EXPECT_EQ(world.loop().Run(100), 1);
  // The frame in which quit was asked finishes; then the quit hook, in scene order.
  EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.LateUpdate", "a.Quit", "off.Quit"}));
}

// Focus, pause and quit walk the scene the same way; a hook that destroys its own object
// ends the walk over that object and the next object still gets the event.
struct ApplicationEventCase {
  const char* name;
  std::function<void(World&)> send;
  // The line that the second object's recorder must write for this event.
  const char* seen;
};

class ApplicationEvents : public ::testing::TestWithParam<ApplicationEventCase> {};

TEST_P(ApplicationEvents, AHookThatDestroysItsObjectSkipsTheRestOfIt) {
  // Overrides all three hooks so that the same component serves each case.
  struct SelfDestroyer : Behaviour {
    void OnApplicationFocus(bool) override { DestroyImmediate(gameObject()); }
    void OnApplicationPause(bool) override { DestroyImmediate(gameObject()); }
    void OnApplicationQuit() override { DestroyImmediate(gameObject()); }
  };
  Journal journal;
  World world;
  GameObject* doomed = GameObject::Create("doomed");
  // Must be added before the Recorder: the object is then gone by the time the walk would reach
  // the Recorder, which gets OnDisable and OnDestroy but not the event itself.
  doomed->AddComponent<SelfDestroyer>();
  doomed->AddComponent<Recorder>(&journal);
  GameObject::Create("next")->AddComponent<Recorder>(&journal);
  journal.clear();
  GetParam().send(world);
  EXPECT_EQ(journal, (Journal{"doomed.OnDisable", "doomed.OnDestroy", GetParam().seen}));
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, ApplicationEvents,
    ::testing::Values(
        ApplicationEventCase{"Focus", [](World& w) { w.SetFocus(false); }, "next.Focus(false)"},
        ApplicationEventCase{"Pause", [](World& w) { w.SetPause(true); }, "next.Pause(true)"},
        ApplicationEventCase{"Quit", [](World& w) { w.DispatchApplicationQuit(); }, "next.Quit"}),
    [](const ::testing::TestParamInfo<ApplicationEventCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quill::engine
