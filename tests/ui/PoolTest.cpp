// The scene object pool: limits counted before a return, delayed returns on game time.
#include "UiHost.h"
#include "engine/scene/Transform.h"
#include "resources/PooledObject.h"
#include "resources/SceneObjectPool.h"

namespace quill::testing {
namespace {

using engine::GameObject;
using P = resources::SceneObjectPool;

class PoolTest : public UiHost {
 protected:
  PoolTest() {
    bullet = GameObject::Create("Bullet");
    bullet->SetActive(false);
    P::NewPool("bullet", bullet, 2, true);
  }
  GameObject* bullet;
};

TEST_F(PoolTest, TheLimitUsesTheCountBeforeTheReturn) {
  GameObject* a = P::Dequeue("bullet");
  GameObject* b = P::Dequeue("bullet");
  GameObject* c = P::Dequeue("bullet");
  engine::Handle<GameObject> first(a);
  EXPECT_EQ(P::AliveCount("bullet"), 3);
  P::Enqueue(a);  // 3 out + 0 cached > 2: destroyed
  P::Enqueue(b);  // 2 + 0: cached
  P::Enqueue(c);  // 1 + 1: cached
  Step();
  EXPECT_FALSE(first);
  EXPECT_EQ(P::PoolObjCount("bullet"), 2);
  EXPECT_EQ(P::AliveCount("bullet"), 0);
  P::Enqueue(c);  // twice: nothing
  EXPECT_EQ(P::PoolObjCount("bullet"), 2);
  EXPECT_EQ(P::Dequeue("bullet"), b);  // oldest first, still inactive
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(PoolTest, DelayedReturnsRunOnGameTimeAndWaitForActivation) {
  bullet->SetActive(true);
  GameObject* parent = GameObject::Create("Gun");
  GameObject* shot = P::Dequeue("bullet", 1.5f);
  shot->transform()->SetParent(parent->transform());
  Step(44);  // 1.467 s at 30 frames a second
  EXPECT_TRUE(shot->activeSelf());
  Step(2);
  EXPECT_FALSE(shot->activeSelf());
  EXPECT_EQ(shot->parent(), nullptr);
  EXPECT_EQ(P::AliveCount("bullet"), 0);
  // From the cache it comes out inactive: the delay starts when the caller activates it.
  GameObject* again = P::Dequeue("bullet", 1.0f);
  EXPECT_EQ(again, shot);
  Step(60);
  EXPECT_EQ(P::AliveCount("bullet"), 1);
  again->SetActive(true);
  Step(31);
  EXPECT_EQ(P::AliveCount("bullet"), 0);
  // Deactivated before its delay ends, an object does not return by itself.
  GameObject* third = P::Dequeue("bullet", 0.5f);
  third->SetActive(true);
  Step(5);
  third->SetActive(false);
  Step(30);
  EXPECT_EQ(P::AliveCount("bullet"), 1);
}

TEST_F(PoolTest, StrangersAndOrphansAreDestroyedAndMissingPoolsAreEmpty) {
  engine::Handle<GameObject> stranger(GameObject::Create("Stranger"));
  engine::Handle<GameObject> source(bullet);
  P::Enqueue(stranger.Get());
  engine::Handle<GameObject> one(P::Dequeue("bullet"));
  engine::Handle<GameObject> two(P::Dequeue("bullet"));
  P::ClearCache("bullet");
  EXPECT_FALSE(P::HasPool("bullet"));
  P::Enqueue(one.Get());
  P::Enqueue(two.Get());
  Step();
  EXPECT_FALSE(stranger);
  EXPECT_FALSE(one);
  EXPECT_FALSE(two);
  EXPECT_FALSE(source);  // destroyCopyObj
  EXPECT_EQ(P::AliveCount("none"), 0);
  EXPECT_EQ(P::PoolObjCount("none"), 0);
  EXPECT_EQ(P::Dequeue("none"), nullptr);
  P::NewPool("empty", nullptr, 1, false);
  EXPECT_TRUE(Logged(engine::LogLevel::Error, "Pool error no object:empty"));
}

}  // namespace
}  // namespace quill::testing
