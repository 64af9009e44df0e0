/*
 * Pins down the rotation conventions, the link between local and world values, and the rules for
 * parents, siblings and paths. The expected vectors are worked out by hand and compared component
 * by component within a tolerance. The transform tests change one object and then read another, so
 * a stale cached value or a wrong order of scale, rotation and translation shows up as a wrong
 * number.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Engine.h"
#include "engine/scene/Transform.h"

namespace quill::engine {
namespace {

// Rotations in single precision leave small rounding errors; the checks that turn angles into a
// rotation and back pass a wider tolerance.
constexpr float kTolerance = 1e-4f;

// Compares plain numbers, angles included, so 359.99 and 0 count as far apart.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << actual << " vs " << expected;
}

TEST(Quaternion, FollowsTheEngineConventions) {
  // Left-handed, Y up: turning right (+Y) takes forward to right; pitching down (+X)
  // takes forward to down.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), -Vector3::up());
  // Positive roll takes right to up, the third of the basic turns.
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
  // Z first, then X, then Y: right -Z90-> up -X90-> forward -Y0-> forward.
  ExpectNear(Quaternion::Euler(90, 0, 90) * Vector3::right(), Vector3::forward());
  // The innermost product acts first, so the right side spells out Z, then X, then Y, and must
  // equal the single Euler call.
  ExpectNear(Quaternion::Euler(30, 40, 50) * Vector3(1, 2, 3),
             Quaternion::Euler(0, 40, 0) *
                 (Quaternion::Euler(30, 0, 0) * (Quaternion::Euler(0, 0, 50) * Vector3(1, 2, 3))));
  Quaternion q = Quaternion::Euler(10, 20, 30);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(4, 5, 6)), Vector3(4, 5, 6));
}

TEST(Quaternion, EulerAnglesRoundTrip) {
  // Angles as the engine reports them: [0, 360), x within [0, 90] or [270, 360).
  const Vector3 cases[] = {{0, 0, 0},      {10, 20, 30},  {45, 0, 0},    {0, 270, 0},
                           {300, 120, 45}, {89, 10, 350}, {271, 359, 1}, {0, 180, 180},
                           {15, 200, 359}, {60, 60, 60}};
  for (Vector3 angles : cases) {
    Vector3 back = Quaternion::Euler(angles).eulerAngles();
    // The cases with x at 89 and 271 lie one degree from the poles at 90 and 270, where rounding
    // weighs more on the angles.
    ExpectNear(back, angles, 2e-3f);
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(angles)), 1e-2f);
  }
  // Out-of-range input comes back as the same rotation in the reported range.
  ExpectNear(Quaternion::Euler(-10, 370, -90).eulerAngles(), {350, 10, 270}, 2e-3f);
  // At the pole only one of y and z is defined; the rotation itself survives.
  Quaternion pole = Quaternion::Euler(90, 30, 20);
  // With x at 90 the turns about y and z share one axis, so the angles may come back different
  // from 30 and 20; the check is on the angle between the two rotations.
  EXPECT_LT(Quaternion::Angle(Quaternion::Euler(pole.eulerAngles()), pole), 0.05f);
}

TEST(Transform, WorldValuesFollowTheParent) {
  World world;
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", parent);
  Transform* p = parent->transform();
  Transform* c = child->transform();
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalEulerAngles({0, 90, 0});
  p->SetLocalScale({2, 2, 2});
  c->SetLocalPosition({0, 0, 1});

  ExpectNear(c->position(), {12, 0, 0});  // forward of the parent is world right, scaled by 2
  ExpectNear(c->eulerAngles(), {0, 90, 0});
  ExpectNear(c->lossyScale(), {2, 2, 2});
  // The inverse undoes translation, rotation and scale together and so returns the child's local
  // position.
  ExpectNear(p->InverseTransformPoint(c->position()), c->localPosition());
  ExpectNear(p->TransformPoint({0, 0, 1}), c->position());

  // Moving the parent moves the cached child.
  p->SetPosition({0, 5, 0});
  // The child's offset from the parent is still (2, 0, 0): one unit forward, doubled by the scale
  // and turned to the right.
  ExpectNear(c->position(), {2, 5, 0});

  // The offset from the parent is (0, 0, -4). Under a parent turned 90 degrees about Y, world -Z
  // is local +X, and dividing by the scale of 2 gives a local position of (2, 0, 0).
  c->SetPosition({0, 5, -4});
  ExpectNear(c->localPosition(), {2, 0, 0});
  c->SetRotation(Quaternion::Identity());
  // The parent has 90 degrees about Y, so no rotation in the world needs -90 locally, which is
  // reported as 270.
  ExpectNear(c->localEulerAngles(), {0, 270, 0});
}

TEST(Transform, SetParentKeepsWorldValuesOrLocalValues) {
  World world;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* item = GameObject::Create("item");
  a->transform()->SetPosition({1, 2, 3});
  b->transform()->SetPosition({-5, 0, 0});
  b->transform()->SetLocalEulerAngles({0, 0, 90});
  b->transform()->SetLocalScale({2, 4, 1});
  item->transform()->SetPosition({1, 1, 1});

  // The offset from b is (6, 1, 1). Undoing the quarter turn gives (1, -6, 1), and undoing the
  // scale (2, 4, 1) gives a local position of (0.5, -1.5, 1). A quarter turn keeps the axes
  // aligned, so the uneven scale can be cancelled without shear.
  item->transform()->SetParent(b->transform());  // world stays
  ExpectNear(item->transform()->position(), {1, 1, 1});
  ExpectNear(item->transform()->eulerAngles(), {0, 0, 0});
  ExpectNear(item->transform()->lossyScale(), {1, 1, 1});
  EXPECT_EQ(item->parent(), b);

  Vector3 local = item->transform()->localPosition();
  item->transform()->SetParent(a->transform(), false);  // local stays
  ExpectNear(item->transform()->localPosition(), local);
  // a is neither turned nor scaled, so the kept local position is simply added to (1, 2, 3).
  ExpectNear(item->transform()->position(), a->transform()->TransformPoint(local));

  item->transform()->SetParent(nullptr);
  EXPECT_EQ(item->parent(), nullptr);
  // An object that loses its parent joins the roots at the end of their list.
  EXPECT_EQ(world.scene().GetRoot(world.scene().rootCount() - 1), item);
  ExpectNear(item->transform()->position(), a->transform()->TransformPoint(local));
}

TEST(Transform, RefusesToBecomeItsOwnDescendant) {
  World world;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a);
  LogCapture capture;
  // The move is refused as a whole and both parent links stay as they were. A cycle would leave
  // walks up the parent chain without an end.
  a->transform()->SetParent(b->transform());
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "cannot become a child of its own descendant"));
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivates) {
  std::vector<std::string> journal;
  World world;
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  GameObject* item = GameObject::Create("item");
  item->AddComponent<testing::Recorder>(&journal);
  item->transform()->SetParent(hidden->transform());
  EXPECT_FALSE(item->activeInHierarchy());
  hidden->SetActive(true);
  // The item wakes when the recorder is added, is disabled by the move under the hidden parent and
  // enabled again with it. Awake does not come a second time.
  EXPECT_EQ(journal, (std::vector<std::string>{"item.Awake", "item.OnEnable", "item.OnDisable",
                                               "item.OnEnable"}));
}

TEST(Transform, SiblingOrderAndPaths) {
  World world;
  GameObject* root = GameObject::Create("root");
  for (const char* n : {"a", "b", "c"}) GameObject::Create(n, root);
  GameObject::Create("leaf", root->GetChild(1));
  Transform* t = root->transform();
  auto order = [&] {
    std::string s;
    for (std::size_t i = 0; i < t->childCount(); ++i) s += t->GetChild(i)->name();
    return s;
  };
  // Each index refers to the order left by the move before, so these steps cannot be rearranged:
  // abc, cab, abc, bac, acb.
  t->GetChild(2)->SetAsFirstSibling();
  EXPECT_EQ(order(), "cab");
  t->GetChild(0)->SetAsLastSibling();
  EXPECT_EQ(order(), "abc");
  t->GetChild(0)->SetSiblingIndex(1);
  EXPECT_EQ(order(), "bac");
  EXPECT_EQ(t->Find("a")->GetSiblingIndex(), 1u);
  // An index past the end is clamped, so "b" moves from first to last.
  t->GetChild(0)->SetSiblingIndex(99);
  EXPECT_EQ(order(), "acb");

  EXPECT_EQ(t->Find("b/leaf")->name(), "leaf");
  // A Transform path starts at the direct children and does not search deeper for a bare name.
  EXPECT_EQ(t->Find("leaf"), nullptr);
  root->GetChild(2)->SetActive(false);                  // "b"
  EXPECT_NE(t->Find("b/leaf"), nullptr);                // Transform::Find sees inactive children
  EXPECT_EQ(GameObject::Find("root/b/leaf"), nullptr);  // GameObject::Find does not
  root->GetChild(2)->SetActive(true);
  // Without a leading slash the path may start at any depth, so "b" matches although it lies under
  // root.
  EXPECT_EQ(GameObject::Find("b/leaf")->name(), "leaf");
  EXPECT_EQ(GameObject::Find("/root/b/leaf")->name(), "leaf");
  EXPECT_EQ(GameObject::Find("/b/leaf"), nullptr);  // b is not a root
}

}  // namespace
}  // namespace quill::engine

namespace quill::engine {
namespace {

TEST(Quaternion, LookAndFromToRotationsPointTheirAxes) {
  // The directions are not all of unit length, hence the normalized values below. (0, 1, 0) is the
  // hard one: it is parallel to the default up, which leaves the roll of LookRotation undefined.
  const Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {1, 2, 3}, {0, 1, 0}, {-2, -1, 0.5f}};
  for (Vector3 d : directions) {
    Quaternion look = Quaternion::LookRotation(d);
    ExpectNear(look * Vector3::forward(), d.normalized());
    EXPECT_GE((look * Vector3::up()).y, -1e-4f);  // up stays as near world up as it can
    ExpectNear(Quaternion::FromToRotation(Vector3::up(), d) * Vector3::up(), d.normalized());
  }
  // Opposite vectors have no single rotation axis; whichever is chosen, up must end as down.
  ExpectNear(Quaternion::FromToRotation({0, 1, 0}, {0, -1, 0}) * Vector3::up(), {0, -1, 0});
  // The given up is at right angles to forward, so it is met exactly and not just approached.
  ExpectNear(Quaternion::LookRotation({0, 0, 1}, {1, 0, 0}) * Vector3::up(), {1, 0, 0});
}

}  // namespace
}  // namespace quill::engine
