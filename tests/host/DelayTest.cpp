// Delay hides its object for its delay and shows it again; the start-up component sets
// the client's screen and frame behaviour when it is made.
#include <nlohmann/json.hpp>

#include "HostFixture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "host/Delay.h"
#include "startup/GameMgr.h"
#include "transport/HttpCache.h"

namespace quill::testing {
namespace {

class DelayTest : public HostFixture {};

TEST_F(DelayTest, HidesItsObjectForItsDelayInGameTimeThenShowsItOnce) {
  engine::GameObject* banner = engine::GameObject::Create("Banner");
  auto* delay = static_cast<host::Delay*>(banner->AddComponentByName("Delay"));
  ASSERT_NE(delay, nullptr);
  delay->ReadFields({{"delayTime", 0.2}});  // six frames of 1/30 s
  EXPECT_FLOAT_EQ(delay->WriteFields()["delayTime"].get<float>(), 0.2f);
  Step(1);
  EXPECT_FALSE(banner->activeSelf());
  Step(4);
  EXPECT_FALSE(banner->activeSelf());
  Step(3);
  EXPECT_TRUE(banner->activeSelf());
  // Hidden again by the game: Delay does not step in a second time.
  banner->SetActive(false);
  banner->SetActive(true);
  Step(10);
  EXPECT_TRUE(banner->activeSelf());
}

TEST_F(DelayTest, ScaledTimeDecidesAndADestroyedDelayLeavesNoHookBehind) {
  engine::GameObject* slow = engine::GameObject::Create("Slow");
  slow->AddComponent<host::Delay>()->delayTime = 0.1f;
  world->time().timeScale = 0;
  Step(10);
  EXPECT_FALSE(slow->activeSelf());  // game time stands still
  world->time().timeScale = 1;
  Step(5);
  EXPECT_TRUE(slow->activeSelf());

  engine::GameObject* gone = engine::GameObject::Create("Gone");
  gone->AddComponent<host::Delay>()->delayTime = 0.1f;
  Step(1);
  engine::DestroyImmediate(gone);
  Step(10);  // the frame hook of the destroyed Delay must not run
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "")) << log->Text();
}

TEST_F(DelayTest, TheStartUpComponentSetsNeverSleepThirtyFramesAndNoResponseCache) {
  engine::World& w = *world;
  w.screen().sleepTimeout = engine::SleepTimeout::SystemSetting;
  w.application().targetFrameRate = 60;
  transport::SetResponseCacheEnabled(true);
  startup::GameMgr::Instance();
  EXPECT_EQ(w.screen().sleepTimeout, engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(w.application().targetFrameRate, 30);
  EXPECT_FALSE(transport::ResponseCacheEnabled());
}

}  // namespace
}  // namespace quill::testing
