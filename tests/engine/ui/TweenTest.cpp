#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"

namespace quill::engine {
namespace {

using testing::UiWorld;

TEST(Ease, KnownPoints) {
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},         {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InQuad, 0.5f, 0.25f},        {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBack, 1.0f, 1.0f},
      {Ease::InBack, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " " << c.t;
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  EXPECT_EQ(EaseByName("OutBack"), Ease::OutBack);
  EXPECT_FALSE(EaseByName("Wobbly"));
}

TEST(Tween, ReachesItsEndValueExactlyAndCallsBackOnce) {
  UiWorld ui;
  ui.world.loop().Step();
  Transform* t = GameObject::Create("T")->transform();
  int completed = 0;
  tweens::Scale(*t, {2, 2, 2}, 0.5f).SetEase(Ease::OutBack).OnComplete([&] { ++completed; });
  ui.Frames(15);  // a quarter second: overshooting already
  EXPECT_GT(t->localScale().x, 1.5f);
  ui.Frames(30);
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenManager::Instance().activeCount(), 0u);
}

TEST(Tween, LinearMidpointDelayAndYoyoLoops) {
  UiWorld ui;
  Transform* t = GameObject::Create("T")->transform();
  tweens::LocalMoveX(*t, 60, 1).SetEase(Ease::Linear).SetDelay(0.5f).SetLoops(2, LoopType::Yoyo);
  ui.Frames(29);  // the delay
  EXPECT_FLOAT_EQ(t->localPosition().x, 0);
  ui.Frames(1);
  ui.Frames(30);
  EXPECT_NEAR(t->localPosition().x, 30, 1e-3f);
  ui.Frames(30);  // the end of the first loop
  EXPECT_NEAR(t->localPosition().x, 60, 1e-3f);
  ui.Frames(45);
  EXPECT_NEAR(t->localPosition().x, 15, 1e-3f);  // coming back
  ui.Frames(20);
  EXPECT_FLOAT_EQ(t->localPosition().x, 0);
}

TEST(Tween, UnscaledTweensAndDelayedCallsIgnoreTheTimeScale) {
  UiWorld ui;
  ui.world.time().timeScale = 0;
  Transform* scaled = GameObject::Create("S")->transform();
  Transform* real = GameObject::Create("R")->transform();
  tweens::LocalMoveY(*scaled, 10, 0.5f);
  tweens::LocalMoveY(*real, 10, 0.5f).SetUpdate(true);
  bool called = false;
  tweens::DelayedCall(0.5f, [&] { called = true; });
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
  tweens::LocalMoveX(*a, 10, 1).OnComplete([&] { aDone = true; });
  tweens::LocalMoveX(*b, 10, 1).SetId("b");
  tweens::Scale(*gone->transform(), {3, 3, 3}, 1);
  auto& manager = TweenManager::Instance();
  EXPECT_EQ(manager.Pause(a->Id()), 1);
  ui.Frames(10);
  EXPECT_FLOAT_EQ(a->localPosition().x, 0);
  EXPECT_EQ(manager.KillById("b"), 1);
  float bAt = b->localPosition().x;
  ObjectId goneId = gone->Id();
  Destroy(gone);
  ui.Frames(10);
  EXPECT_FLOAT_EQ(b->localPosition().x, bAt);
  EXPECT_FALSE(manager.IsTweening(goneId));
  EXPECT_EQ(manager.Kill(a->Id(), true), 1);
  EXPECT_TRUE(aDone);
  EXPECT_FLOAT_EQ(a->localPosition().x, 10);
}

TEST(Tween, IntegerTweensEndExactlyAndSequencesRunInOrder) {
  UiWorld ui;
  int value = 0;
  std::vector<int> seen;
  tweens::Int([&] { return value; }, [&](int v) { value = v, seen.push_back(v); }, 100, 1);
  std::vector<std::string> order;
  Transform* t = GameObject::Create("T")->transform();
  Sequence& s = tweens::NewSequence();
  s.Append(tweens::LocalMoveX(*t, 5, 0.25f));
  s.AppendCallback([&] { order.push_back("middle"); });
  s.AppendInterval(0.25f);
  s.OnComplete([&] { order.push_back("end"); });
  ui.Frames(70);
  EXPECT_EQ(value, 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(order, (std::vector<std::string>{"middle", "end"}));
  EXPECT_FLOAT_EQ(t->localPosition().x, 5);
}

}  // namespace
}  // namespace quill::engine
