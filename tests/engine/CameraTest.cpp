/*
 * Checks how a Camera converts between world, screen and viewport positions, and which settings,
 * layers and template fields it accepts. Each test first builds a CameraScene, because GameObjects
 * are created in the current World, and its screen size sets the picture's proportions. Screen
 * positions are pixels from the lower-left corner and viewport positions run from 0 to 1 across
 * the camera's own picture; in both, z is the depth in front of the camera, which is what lets a
 * conversion be undone. The expected values are worked out by hand from the field of view or
 * orthographic size, or come from converting there and back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/components/Camera.h"
#include "engine/scene/LayerNames.h"
#include "engine/scene/Transform.h"

namespace quill::engine {
namespace {

// A float near 1280 moves in steps of about 0.0001, so this leaves room for a few roundings in
// pixel positions.
constexpr float kTolerance = 1e-3f;

// Compares each component by absolute difference, and prints both vectors whole because one wrong
// component says little alone.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << actual << " vs " << expected;
}

// Owns the World of one test. The cameras from Make live in it, so their pointers must not be used
// after the scene has gone.
struct CameraScene {
  CameraScene(int width = 1280, int height = 720) { world.SetScreenSize(width, height); }
  Camera* Make(Vector3 position, Vector3 euler = {}) {
    GameObject* object = GameObject::Create("Camera");
    object->transform()->SetPosition(position);
    object->transform()->SetEulerAngles(euler);
    return object->AddComponent<Camera>();
  }
  World world;
};

TEST(Camera, PerspectiveMapsKnownPoints) {
  CameraScene scene;
  Camera* camera = scene.Make({0, 0, -10});
  // At 90 degrees the half angle is 45, so the visible half height equals the depth. For {0, 10,
  // 10} the depth is 20 and so is the half height; 10 of 20 is half of the upper 360 pixels,
  // giving y = 360 + 180 = 540.
  camera->SetFieldOfView(90);  // half height = distance
  const float aspect = 1280.0f / 720.0f;
  struct Case {
    Vector3 world;
    Vector3 screen;
  } cases[] = {
      {{0, 0, 0}, {640, 360, 10}},            // straight ahead: the centre
      {{0, 10, 0}, {640, 720, 10}},           // top edge at depth 10
      {{-10 * aspect, -10, 0}, {0, 0, 10}},   // lower-left corner
      {{0, 10, 10}, {640, 540, 20}},          // twice as far: half as high
      {{5 * aspect, 0, -5}, {1280, 360, 5}},  // right edge at depth 5
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
  }
  // The same point as the top edge case above, now as a fraction of the picture; the depth stays
  // in world units.
  ExpectNear(camera->WorldToViewportPoint({0, 10, 0}), {0.5f, 1, 10});
}

TEST(Camera, OrthographicIgnoresDistance) {
  CameraScene scene(800, 600);
  Camera* camera = scene.Make({2, 3, -10});
  camera->SetOrthographic(true);
  // The size is half the visible height. With an aspect of 800 / 600 the half width is 3 * 4 / 3 =
  // 4.
  camera->SetOrthographicSize(3);  // sees y in 0..6, x in 2 +- 4
  ExpectNear(camera->WorldToScreenPoint({2, 3, 0}), {400, 300, 10});
  // x = 2 + 4 and y = 3 + 3 is the upper-right corner, at depth 90 + 10 = 100. The distance
  // changes z only.
  ExpectNear(camera->WorldToScreenPoint({6, 6, 90}), {800, 600, 100});
  ExpectNear(camera->WorldToScreenPoint({-2, 0, 40}), {0, 0, 50});
  ExpectNear(camera->ScreenToWorldPoint({0, 600, 1}), {-2, 6, -9});
  Ray ray = camera->ScreenPointToRay({800, 0});
  ExpectNear(ray.direction, Vector3::forward());
  // Orthographic rays run parallel: the origin moves with the pixel and lies on the near plane
  // instead of at the camera's position.
  ExpectNear(ray.origin, {6, 0, -10 + camera->nearClipPlane()});
}

TEST(Camera, RotationTurnsTheView) {
  CameraScene scene;
  // Turned right by 90 degrees: it looks along +x, and +z lies to its left.
  Camera* camera = scene.Make({0, 0, 0}, {0, 90, 0});
  ExpectNear(camera->WorldToViewportPoint({7, 0, 0}), {0.5f, 0.5f, 7});
  EXPECT_GT(camera->WorldToViewportPoint({7, 0, -1}).x, 0.5f);
  EXPECT_LT(camera->WorldToViewportPoint({-7, 0, 0}).z, 0);  // behind it
  // Pitched down by 90 degrees: it looks down -y.
  Camera* down = scene.Make({0, 20, 0}, {90, 0, 0});
  ExpectNear(down->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 20});
  // The scale of the object plays no part.
  down->transform()->SetLocalScale({3, 3, 3});
  // If the scale entered the view, the depth would read 20 / 3 here instead of 20.
  ExpectNear(down->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 20});
}

TEST(Camera, RoundTripsThroughScreenAndViewport) {
  CameraScene scene(1920, 1080);
  Camera* perspective = scene.Make({1, 2, -3}, {20, 30, 5});
  perspective->SetFieldOfView(45);
  Camera* orthographic = scene.Make({-4, 5, 6}, {10, 200, 0});
  orthographic->SetOrthographic(true);
  orthographic->SetOrthographicSize(7);
  // A picture that doesn't start at the screen's origin, so the round trip also covers the offset
  // and size of the viewport rectangle.
  orthographic->SetRect({0.5f, 0.25f, 0.5f, 0.5f});
  const Vector3 points[] = {{0, 0, 10}, {3, -2, 4}, {-5, 7, 20}, {1.5f, 2.5f, 0.5f}};
  for (Camera* camera : {perspective, orthographic}) {
    for (Vector3 p : points) {
      // Holds for points behind a camera too: {0, 0, 10} lies behind the orthographic one, so its
      // depth is negative and must still convert back.
      ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p)), p, 2e-3f);
      ExpectNear(camera->ViewportToWorldPoint(camera->WorldToViewportPoint(p)), p, 2e-3f);
      Vector3 screen = camera->WorldToScreenPoint(p);
      // A ray only runs forward from the camera, so a point behind it has no place on one.
      if (screen.z <= 0) continue;
      // The ray through the point's screen position passes through the point.
      Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
      Vector3 toPoint = p - ray.origin;
      // The dot product is the distance along the ray only if the direction has unit length, so an
      // unnormalised direction would fail here as well.
      float along = Vector3::Dot(toPoint, ray.direction);
      ExpectNear(ray.GetPoint(along), p, 5e-3f);
    }
  }
}

TEST(Camera, ViewportRectPlacesThePicture) {
  CameraScene scene(1000, 500);
  Camera* camera = scene.Make({0, 0, -10});
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(1);
  camera->SetRect({0.5f, 0, 0.5f, 0.5f});  // the lower-right quarter, 500 x 250 pixels
  Rect pixels = camera->pixelRect();
  EXPECT_EQ(pixels, Rect(500, 0, 500, 250));
  EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
  // The half height is 1 and the aspect 2, so the picture shows x in -2..2 and y in -1..1. The
  // centre lands at 500 + 250 = 750 and 0 + 125 = 125.
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {750, 125, 10});
  ExpectNear(camera->WorldToScreenPoint({2, 1, 0}), {1000, 250, 10});
  ExpectNear(camera->WorldToViewportPoint({-2, -1, 0}), {0, 0, 10});
  // Measured within the camera's picture, not the screen: pixel (500, 250) is its upper-left
  // corner. z passes through unchanged.
  ExpectNear(camera->ScreenToViewportPoint({500, 250, 3}), {0, 1, 3});
  // A rectangle reaching off the screen is cut to it.
  camera->SetRect({0.75f, -1, 2, 3});
  // The edges are cut, not the size alone: x from 0.75 to 2.75 ends at 1 and leaves a width of
  // 0.25, and y from -1 to 2 becomes 0 to 1.
  EXPECT_EQ(camera->rect(), Rect(0.75f, 0, 0.25f, 1));
}

TEST(Camera, SettingsStayInRange) {
  CameraScene scene;
  Camera* camera = scene.Make({});
  camera->SetFieldOfView(500);
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 179);
  // NaN compares false with both bounds and would slip through a plain clamp. It gives 60, not the
  // 179 set just before.
  camera->SetFieldOfView(std::nanf(""));
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 60);
  camera->SetOrthographicSize(0);
  EXPECT_GT(camera->orthographicSize(), 0);
  // Both planes are negative and in reverse order; the result must still be a positive near plane
  // with the far plane beyond it.
  camera->SetClipPlanes(-1, -5);
  EXPECT_GT(camera->nearClipPlane(), 0);
  EXPECT_GT(camera->farClipPlane(), camera->nearClipPlane());
  // A point in the camera's own plane maps to finite numbers, not a division by zero.
  Vector3 onPlane = camera->WorldToScreenPoint({1, 1, 0});
  EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));
  // A screen without size would make the aspect 0 / 0; it reads as 1 instead, and converting from
  // pixels must not divide by the zero width either.
  scene.world.SetScreenSize(0, 0);
  EXPECT_FLOAT_EQ(camera->aspect(), 1);
  Vector3 back = camera->ScreenToWorldPoint({0, 0, 5});
  EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
}

TEST(Camera, CullingMaskByLayerNames) {
  CameraScene scene;
  ASSERT_TRUE(LayerNames::Instance().SetName(9, "Fish"));
  Camera* camera = scene.Make({});
  camera->SetCullingMask({"UI", "Fish", "NoSuchLayer"});
  // "UI" is layer 5 and "Fish" was named 9 above. The unknown name adds no bit and does not spoil
  // the others.
  EXPECT_EQ(camera->cullingMask(), (1u << 5) | (1u << 9));
  GameObject* fish = GameObject::Create("fish");
  fish->SetLayer(9);
  GameObject* ground = GameObject::Create("ground");
  EXPECT_TRUE(camera->Sees(*fish));
  EXPECT_FALSE(camera->Sees(*ground));
  fish->SetActive(false);
  // The layer still matches; being inactive is enough to hide the object.
  EXPECT_FALSE(camera->Sees(*fish));
  // The mask has bits 0 to 31. Shifting by a negative count or by 32 is undefined in C++, so such
  // layers must be refused before any shift.
  EXPECT_FALSE(camera->SeesLayer(-1));
  EXPECT_FALSE(camera->SeesLayer(32));
}

TEST(Camera, MainCameraAndDrawingOrder) {
  CameraScene scene;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* ui = scene.Make({});
  ui->SetDepth(10);
  Camera* world = scene.Make({});
  world->SetDepth(-1);
  Camera* spare = scene.Make({});
  EXPECT_EQ(Camera::main(), nullptr);  // none is marked
  spare->SetMain(true);
  world->SetMain(true);
  // Marked second but created first, so the order of the scene decides and not the order of the
  // SetMain calls.
  EXPECT_EQ(Camera::main(), world);  // the first marked one in scene order
  world->SetEnabled(false);
  // A disabled camera is passed over but keeps its mark, so main moves on to the next marked one.
  EXPECT_EQ(Camera::main(), spare);
  world->SetEnabled(true);
  // Ordered by rising depth, so that higher ones draw later: world at -1, spare at its initial
  // depth, ui at 10.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{world, spare, ui}));
  spare->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{world, ui}));
}

TEST(Camera, TemplateFieldsRoundTrip) {
  CameraScene scene;
  Camera* camera = scene.Make({});
  // Values chosen here are read back below; the colour comes as four numbers and the mask as layer
  // names.
  camera->ReadFields(nlohmann::json::parse(R"({
    "orthographic": true, "orthographicSize": 4, "fieldOfView": 30, "nearClipPlane": 1,
    "farClipPlane": 50, "depth": 2, "cullingMask": ["Default", "UI"],
    "backgroundColor": [0, 0, 0, 1], "rect": [0, 0, 0.5, 1], "main": true})"));
  EXPECT_TRUE(camera->orthographic());
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 4);
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 30);
  EXPECT_FLOAT_EQ(camera->farClipPlane(), 50);
  EXPECT_EQ(camera->cullingMask(), (1u << 0) | (1u << 5));
  EXPECT_EQ(camera->backgroundColor(), Color::black());
  EXPECT_EQ(camera->rect(), Rect(0, 0, 0.5f, 1));
  EXPECT_TRUE(camera->isMain());
  Camera* copy = scene.Make({});
  copy->ReadFields(camera->WriteFields());
  // Comparing the written forms covers every field that WriteFields puts out, including those not
  // checked one by one above.
  EXPECT_EQ(copy->WriteFields(), camera->WriteFields());
  // Wrong shapes are refused with an exception: a rectangle needs four numbers, and a mask must be
  // a list even for one name.
  EXPECT_THROW(copy->ReadFields(nlohmann::json::parse(R"({"rect": [0, 0]})")),
               std::invalid_argument);
  EXPECT_THROW(copy->ReadFields(nlohmann::json::parse(R"({"cullingMask": "UI"})")),
               std::invalid_argument);
}

TEST(Camera, ClearFlagsReadByNameAndRefusedOtherwise) {
  CameraScene scene;
  Camera* camera = scene.Make({});
  EXPECT_EQ(camera->clearFlags(), CameraClearFlags::kSolidColor);
  camera->ReadFields(nlohmann::json::parse(R"({"clearFlags": "Depth"})"));
  EXPECT_EQ(camera->clearFlags(), CameraClearFlags::kDepth);
  EXPECT_EQ(camera->WriteFields()["clearFlags"], "Depth");
  camera->ReadFields(nlohmann::json::parse(R"({"clearFlags": "Nothing"})"));
  EXPECT_EQ(camera->clearFlags(), CameraClearFlags::kNothing);
  // Both an unknown name and a number are refused, so a template can't depend on the numeric
  // values of the enum.
  EXPECT_THROW(camera->ReadFields(nlohmann::json::parse(R"({"clearFlags": "Skybox"})")),
               std::invalid_argument);
  EXPECT_THROW(camera->ReadFields(nlohmann::json::parse(R"({"clearFlags": 2})")),
               std::invalid_argument);
}

}  // namespace
}  // namespace quill::engine
