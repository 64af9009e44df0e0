/*
 * Checks that ids and Handles stop reaching an object once it has ended, whichever way that came
 * about. Objects are created in the current World and looked up there, so a World must exist
 * before the first GameObject::Create, and a nested World hides the outer one's objects until it
 * is gone. One parameterised test runs the same checks after each kind of ending; the others cover
 * single components, the transform, nested Worlds and objects created during teardown.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/Engine.h"
#include "engine/templates/Instantiate.h"

namespace quill::engine {
namespace {

using testing::Recorder;

// Every way an object can end: afterwards neither Object::Find nor any Handle reaches
// the object, its child, or their components.
struct EndingCase {
  // Becomes part of the test's name, so it must be unique and may hold only letters, digits and
  // underscores.
  const char* name;
  // Ends the objects or leaves them to the World's teardown, which follows in any case.
  std::function<void(World&, GameObject* root)> end;
};

class HandlesReadAsGone : public ::testing::TestWithParam<EndingCase> {};

TEST_P(HandlesReadAsGone, AfterEveryWayOfEnding) {
  auto world = std::make_unique<World>();
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root);
  Recorder* rootComponent = root->AddComponent<Recorder>();
  Recorder* childComponent = child->AddComponent<Recorder>();
  // The ids are copied out while the objects live; the raw pointers must not be followed after the
  // ending.
  const ObjectId ids[] = {root->Id(), child->Id(), rootComponent->Id(), childComponent->Id(),
                          child->transform()->Id()};
  Handle<GameObject> rootHandle(root), childHandle(child);
  Handle<Recorder> componentHandle(childComponent);
  world->loop().Step();

  GetParam().end(*world, root);
  world.reset();  // no-op for the cases that already ended the objects

  // No World is alive at this point, so Find and the Handles must be able to answer without one.
  for (ObjectId id : ids) EXPECT_EQ(Object::Find(id), nullptr);
  EXPECT_FALSE(rootHandle);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(componentHandle);
  // Using a dead Handle throws instead of reading freed memory.
  EXPECT_THROW((void)componentHandle->label, ObjectGoneError);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, HandlesReadAsGone,
    ::testing::Values(EndingCase{"Destroy",
                                 [](World& w, GameObject* r) {
                                   Destroy(r);
                                   // Gives the loop a frame in which to carry out a removal that
                                   // Destroy puts off.
                                   w.loop().Step();
                                 }},
                      EndingCase{"DestroyImmediate",
                                 [](World&, GameObject* r) { DestroyImmediate(r); }},
                      EndingCase{"DestroyFromOwnUpdate",
                                 [](World& w, GameObject* r) {
                                   // The component ends its own object while its Update is still
                                   // running, so the loop must cope with an object vanishing under
                                   // it.
                                   struct SelfDestruct : Behaviour {
                                     void Update() override { DestroyImmediate(gameObject()); }
                                   };
                                   r->AddComponent<SelfDestruct>();
                                   w.loop().Step();
                                 }},
                      EndingCase{"WorldTeardown", [](World&, GameObject*) {}}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(Handles, AComponentDestroyedAloneReadsAsGoneWhileItsObjectLives) {
  World world;
  GameObject* go = GameObject::Create("a");
  Handle<Recorder> handle(go->AddComponent<Recorder>());
  DestroyImmediate(handle.Get());
  EXPECT_FALSE(handle);
  // Ending one component must not touch the object that held it.
  EXPECT_TRUE(Handle<GameObject>(go));
}

TEST(Handles, TheTransformCannotBeDestroyedAlone) {
  World world;
  GameObject* go = GameObject::Create("a");
  LogCapture capture;
  DestroyImmediate(go->transform());
  Destroy(go->transform());
  // The refusal has to hold for the deferred way too, so a frame runs before the transform is
  // looked at. Each of the two calls logs one error.
  world.loop().Step();
  EXPECT_NE(go->transform(), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error, "cannot be destroyed"), 2u);
}

TEST(Handles, TeardownLeavesLiveCountAsItWasAndRestoresThePreviousWorld) {
  const std::size_t before = Object::LiveCount();
  World outer;
  {
    World inner;
    EXPECT_EQ(&World::Current(), &inner);
    for (int i = 0; i < 20; ++i) {
      GameObject* go = GameObject::Create("o" + std::to_string(i));
      go->AddComponent<Recorder>();
      GameObject::Create("child", go)->AddComponent<Recorder>();
    }
    // Objects built from a template, children included, must be released by teardown like those
    // created directly.
    Template copyOf("test", DescribeObject(*GameObject::Find("o3")));
    Instantiate(copyOf);
    inner.loop().Step();
  }
  EXPECT_EQ(&World::Current(), &outer);
  // The outer World is still alive here but holds no objects, so the count is back to where it
  // began.
  EXPECT_EQ(Object::LiveCount(), before);
}

TEST(Handles, TwoWorldsDoNotSeeEachOthersObjects) {
  World outer;
  GameObject* a = GameObject::Create("a");
  const Handle<GameObject> outerHandle(a);
  const ObjectId outerId = a->Id();
  Handle<GameObject> innerHandle;
  ObjectId innerId = kNoObject;
  {
    World inner;
    GameObject* b = GameObject::Create("b");  // the first slot of its own table, as a was
    innerHandle = b;
    innerId = b->Id();
    // Both objects took the first slot of their tables, so the ids must differ in more than the
    // slot; otherwise outerId would find b.
    EXPECT_NE(innerId, outerId);
    EXPECT_EQ(Object::Find(outerId), nullptr);
    // The object a still lives, but its Handle is resolved in the current World and reads as gone
    // until inner ends.
    EXPECT_FALSE(outerHandle);
    EXPECT_EQ(Object::Find(innerId), b);
    EXPECT_EQ(inner.objects().LiveCount(), 2u);  // b and its transform
    EXPECT_EQ(outer.objects().LiveCount(), 2u);
  }
  EXPECT_EQ(Object::Find(outerId), a);
  EXPECT_TRUE(outerHandle);
  EXPECT_EQ(Object::Find(innerId), nullptr);
  EXPECT_FALSE(innerHandle);
  EXPECT_EQ(outer.objects().LiveCount(), 2u);
}

TEST(Handles, ObjectsMadeWhileTearingDownAreRemovedToo) {
  const std::size_t before = Object::LiveCount();
  {
    World world;
    struct Respawner : Behaviour {
      // Each object that ends creates another that does the same, so a teardown that just repeated
      // until nothing was left would never finish.
      void OnDestroy() override { GameObject::Create("again")->AddComponent<Respawner>(); }
    };
    GameObject::Create("first")->AddComponent<Respawner>();
  }
  EXPECT_EQ(Object::LiveCount(), before);
}

}  // namespace
}  // namespace quill::engine
