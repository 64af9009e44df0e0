/*
 * Runs tweens on a world stepped at 60 frames a second and checks values, callbacks and lifetimes
 * after counted frames. A factory call starts a tween in the shared manager and returns it for
 * settings such as ease, delay and loops; later frames move it, and it leaves the manager once it
 * is done, killed or without its target. Elapsed time is the frame count divided by 60, from which
 * the expected positions follow.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "UiFixture.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

TEST(Ease, KnownPoints) {
  // Out curves mirror the In ones: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75. The Back curves leave
  // the range 0 to 1 on the way, yet InBack starts at 0 and OutBack ends at 1.
  struct Case {
    tween::Ease ease;
    float t, expected;
  } cases[] = {
      {tween::Ease::Linear, 0.3f, 0.3f},         {tween::Ease::OutQuad, 0.5f, 0.75f},
      {tween::Ease::InQuad, 0.5f, 0.25f},        {tween::Ease::InOutQuad, 0.25f, 0.125f},
      {tween::Ease::InCubic, 0.5f, 0.125f},      {tween::Ease::OutCubic, 0.5f, 0.875f},
      {tween::Ease::InOutCubic, 0.25f, 0.0625f}, {tween::Ease::OutBack, 0.5f, 1.0876975f},
      {tween::Ease::InBack, 0.5f, -0.0876975f},  {tween::Ease::OutBack, 1.0f, 1.0f},
      {tween::Ease::InBack, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(tween::Evaluate(c.ease, c.t), c.expected, 1e-5f)
        << tween::EaseName(c.ease) << " " << c.t;
  EXPECT_EQ(tween::kDefaultEase, tween::Ease::OutQuad);
  EXPECT_EQ(tween::EaseByName("OutBack"), tween::Ease::OutBack);
  EXPECT_FALSE(tween::EaseByName("Wobbly"));
}

TEST(Tween, ReachesItsEndValueExactlyAndCallsBackOnce) {
  UiWorld ui;
  ui.world.loop().Step();
  Transform* t = GameObject::Create("T")->transform();
  int completed = 0;
  tween::Scale(*t, {2, 2, 2}, 0.5f).SetEase(tween::Ease::OutBack).OnComplete([&] { ++completed; });
  // Halfway, OutBack stands at about 1.088, so a scale going from 1 to 2 is near 2.09.
  ui.Frames(15);  // a quarter second: overshooting already
  EXPECT_GT(t->localScale().x, 1.5f);
  ui.Frames(30);
  // Compared for equality: the last step must write the end value itself, not a sum that comes
  // close to it.
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tween::TweenManager::Instance().activeCount(), 0u);
}

TEST(Tween, LinearMidpointDelayAndYoyoLoops) {
  UiWorld ui;
  Transform* t = GameObject::Create("T")->transform();
  tween::LocalMoveX(*t, 60, 1)
      .SetEase(tween::Ease::Linear)
      .SetDelay(0.5f)
      .SetLoops(2, tween::LoopType::Yoyo);
  ui.Frames(29);  // the delay
  EXPECT_FLOAT_EQ(t->localPosition().x, 0);
  ui.Frames(1);
  ui.Frames(30);
  // Half a second after the delay is half of the one-second loop, so 30 of 60.
  EXPECT_NEAR(t->localPosition().x, 30, 1e-3f);
  ui.Frames(30);  // the end of the first loop
  EXPECT_NEAR(t->localPosition().x, 60, 1e-3f);
  ui.Frames(45);
  // 45 frames into the way back is three quarters of it: 60 * (1 - 0.75) = 15.
  EXPECT_NEAR(t->localPosition().x, 15, 1e-3f);  // coming back
  ui.Frames(20);
  EXPECT_FLOAT_EQ(t->localPosition().x, 0);
}

TEST(Tween, UnscaledTweensAndDelayedCallsIgnoreTheTimeScale) {
  UiWorld ui;
  ui.world.time().timeScale = 0;
  Transform* scaled = GameObject::Create("S")->transform();
  Transform* real = GameObject::Create("R")->transform();
  tween::LocalMoveY(*scaled, 10, 0.5f);
  // Passing true ties the tween to real time; the delayed call below runs on it without being told
  // to.
  tween::LocalMoveY(*real, 10, 0.5f).SetUpdate(true);
  bool called = false;
  tween::DelayedCall(0.5f, [&] { called = true; });
  ui.Frames(40);
  EXPECT_FLOAT_EQ(scaled->localPosition().y, 0);
  EXPECT_FLOAT_EQ(real->localPosition().y, 10);
  EXPECT_TRUE(called);
}

TEST(Tween, KillPauseByTargetAndIdAndDestroyedTargets) {
  UiWorld ui;
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  GameObject* gone = GameObject::Create("Gone");
  bool aDone = false;
  tween::LocalMoveX(*a, 10, 1).OnComplete([&] { aDone = true; });
  tween::LocalMoveX(*b, 10, 1).SetId("b");
  tween::Scale(*gone->transform(), {3, 3, 3}, 1);
  auto& manager = tween::TweenManager::Instance();
  EXPECT_EQ(manager.Pause(a->Id()), 1);
  ui.Frames(10);
  EXPECT_FLOAT_EQ(a->localPosition().x, 0);
  EXPECT_EQ(manager.KillById("b"), 1);
  float bAt = b->localPosition().x;
  // Taken while the object still exists; afterwards only the id may be used.
  ObjectId goneId = gone->Id();
  Destroy(gone);
  ui.Frames(10);
  EXPECT_FLOAT_EQ(b->localPosition().x, bAt);
  EXPECT_FALSE(manager.IsTweening(goneId));
  // Passing true completes the tween on the way out: the end value is written and OnComplete runs,
  // though it was paused all along.
  EXPECT_EQ(manager.Kill(a->Id(), true), 1);
  EXPECT_TRUE(aDone);
  EXPECT_FLOAT_EQ(a->localPosition().x, 10);
}

TEST(Tween, IntegerTweensEndExactlyAndSequencesRunInOrder) {
  UiWorld ui;
  int value = 0;
  std::vector<int> seen;
  tween::Int([&] { return value; }, [&](int v) { value = v, seen.push_back(v); }, 100, 1);
  std::vector<std::string> order;
  Transform* t = GameObject::Create("T")->transform();
  tween::Sequence& s = tween::NewSequence();
  s.Append(tween::LocalMoveX(*t, 5, 0.25f));
  s.AppendCallback([&] { order.push_back("middle"); });
  s.AppendInterval(0.25f);
  s.OnComplete([&] { order.push_back("end"); });
  // The sequence takes 0.25 + 0.25 seconds and the integer tween one second, so 70 frames outlast
  // both.
  ui.Frames(70);
  EXPECT_EQ(value, 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(order, (std::vector<std::string>{"middle", "end"}));
  EXPECT_FLOAT_EQ(t->localPosition().x, 5);
}

}  // namespace
}  // namespace quill::engine::ui

namespace quill::engine::ui {
namespace {

// Tweens of the usual values step without callbacks when they have none; these pin that
// every kind lands where the general step would, with and without callbacks beside it.
TEST(Tween, EveryUsualValueMatchesWithAndWithoutCallbacks) {
  UiWorld ui;
  struct Kind {
    const char* name;
    // make starts the tween on an object and hands it back for further settings; read flattens the
    // tweened value into floats, so one loop serves vectors and colours.
    std::function<tween::Tween&(GameObject&)> make;
    std::function<std::vector<float>(GameObject&)> read;
  };
  auto vec = [](Vector3 v) { return std::vector<float>{v.x, v.y, v.z}; };
  const Kind kinds[] = {
      {"Move",
       [](GameObject& o) -> tween::Tween& {
         return tween::Move(*o.transform(), {4, 8, 12}, 1);
       },
       [&](GameObject& o) { return vec(o.transform()->position()); }},
      {"LocalMoveY",
       [](GameObject& o) -> tween::Tween& { return tween::LocalMoveY(*o.transform(), 10, 1); },
       [&](GameObject& o) { return vec(o.transform()->localPosition()); }},
      {"Scale",
       [](GameObject& o) -> tween::Tween& {
         return tween::Scale(*o.transform(), {3, 3, 3}, 1);
       },
       [&](GameObject& o) { return vec(o.transform()->localScale()); }},
      {"Fade",
       [](GameObject& o) -> tween::Tween& {
         return tween::Fade(*o.GetComponent<Image>(), 0.2f, 1);
       },
       [](GameObject& o) {
         Color c = o.GetComponent<Image>()->color();
         return std::vector<float>{c.r, c.g, c.b, c.a};
       }},
      {"Color",
       [](GameObject& o) -> tween::Tween& {
         return tween::Color(*o.GetComponent<Image>(), {0, 0.5f, 1, 0.5f}, 1);
       },
       [](GameObject& o) {
         Color c = o.GetComponent<Image>()->color();
         return std::vector<float>{c.r, c.g, c.b, c.a};
       }},
  };
  for (const Kind& kind : kinds) {
    GameObject* plain = ui.Place("plain", 0, 0, 10, 10)->gameObject();
    GameObject* watched = ui.Place("watched", 0, 0, 10, 10)->gameObject();
    plain->AddComponent<Image>();
    watched->AddComponent<Image>();
    // An id is no callback, so this tween can take the short way while the one below has an
    // OnUpdate.
    kind.make(*plain).SetId("plain");
    int updates = 0;
    kind.make(*watched).OnUpdate([&] { ++updates; });
    // 70 frames outlast the one-second tweens, so the landing and the rest after it are compared
    // too, exactly and frame by frame.
    for (int frame = 0; frame < 70; ++frame) {
      ui.Frames(1);
      EXPECT_EQ(kind.read(*plain), kind.read(*watched)) << kind.name << " frame " << frame;
    }
    EXPECT_GT(updates, 50) << kind.name;
  }
}

TEST(Tween, AnotherTargetStillMovesItsOwnObject) {
  UiWorld ui;
  quill::engine::Transform* moved = quill::engine::GameObject::Create("moved")->transform();
  quill::engine::GameObject* owner = quill::engine::GameObject::Create("owner");
  // SetTarget changes whose lifetime the tween follows, not the object it moves.
  tween::LocalMoveX(*moved, 10, 1).SetTarget(owner->Id());
  ui.Frames(30);
  EXPECT_GT(moved->localPosition().x, 0);
  quill::engine::Destroy(owner);  // at the end of the next frame
  ui.Frames(1);
  // Read after the frame in which the owner went, since the tween may still have moved during it.
  float at = moved->localPosition().x;
  ui.Frames(30);
  EXPECT_FLOAT_EQ(moved->localPosition().x, at);  // killed with its target
  EXPECT_EQ(tween::TweenManager::Instance().activeCount(), 0u);
}

}  // namespace
}  // namespace quill::engine::ui
