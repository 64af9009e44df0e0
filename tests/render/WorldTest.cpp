/*
 * Draws small scenes through one camera and checks single pixels of the result. A test makes its
 * RenderWorld first, then the camera and the objects, calls Draw() and reads colours back with
 * At(x, y), where y counts up from the bottom of the screen. A point in units lands on pixel (160
 * + 24x, 120 + 24y), which is how the sampled places are chosen. The colour bounds are loose, such
 * as above 200 or below 40, so they tell colours apart without asking for exact values.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/components/Camera.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/world/Material.h"
#include "engine/world/MeshFilter.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/SkinnedMeshRenderer.h"

namespace quill::render {
namespace {

using engine::Color;
using testing::RenderWorld;
using testing::SolidTexture;

// An orthographic camera 10 units before the origin, 10 units high on a 240-pixel screen:
// 24 pixels a unit, the origin at the screen's centre (160, 120).
engine::Camera* AddCamera(Color background = {0, 0, 1, 1}) {
  engine::GameObject* o = engine::GameObject::Create("Camera");
  o->transform()->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<engine::Camera>();
  camera->SetOrthographic(true);
  // The size is half the height of the view: 5 units up and 5 down make 10, and 240 / 10 gives the
  // 24 pixels a unit.
  camera->SetOrthographicSize(5);
  camera->SetBackgroundColor(background);
  return camera;
}

// The texture is plain white, so the tint alone decides the colour on screen. With this camera the
// two units cover 48 pixels, 24 to either side of the centre.
engine::ui::SpriteRenderer* AddSprite(const std::string& name, engine::Vector3 at, Color color,
                                      int order = 0) {
  engine::GameObject* o = engine::GameObject::Create(name);
  o->transform()->SetPosition(at);
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = SolidTexture(48, 48, Color::white());
  sprite->rect = {0, 0, 48, 48};
  sprite->pixelsPerUnit = 24;  // two units square
  auto* r = o->AddComponent<engine::ui::SpriteRenderer>();
  r->SetSprite(sprite);
  r->SetColor(color);
  r->SetSortingOrder(order);
  return r;
}

TEST(WorldDrawing, ASpriteShowsWhereTheCameraMapsItOverTheBackground) {
  RenderWorld w;
  AddCamera();
  AddSprite("Fish", {2, 0, 0}, {1, 0, 0, 1});  // x 1..3 units: pixels 184..232
  w.Draw();
  EXPECT_GT(w.At(208, 120).r, 200);
  // Two pixels inside the left edge and four above the lower one (y 96..144), so the size is
  // checked along with the centre.
  EXPECT_GT(w.At(186, 100).r, 200);
  EXPECT_GT(w.At(180, 120).b, 200);  // background just left of it
  EXPECT_GT(w.At(236, 120).b, 200);
  EXPECT_GT(w.At(208, 146).b, 200);
}

TEST(WorldDrawing, SortingOrderThenDistanceDecideWhatCovers) {
  RenderWorld w;
  AddCamera();
  AddSprite("Front", {0, 0, 0}, {1, 0, 0, 1}, 1);
  // Front covers x 136..184 and Back 148..196, so pixel 165 lies in both. Distance alone would let
  // the green Back win there.
  AddSprite("Back", {0.5f, 0, -5}, {0, 1, 0, 1}, 0);  // nearer, but a lower order
  AddSprite("Far", {-2, 0, 5}, {1, 1, 0, 1}, 0);
  AddSprite("Near", {-2.5f, 0, 0}, {0, 1, 1, 1}, 0);
  w.Draw();
  EXPECT_GT(w.At(165, 120).r, 200);  // Front over Back
  EXPECT_LT(w.At(165, 120).g, 40);
  // Far covers x 88..136 and Near 76..124, and both have order 0, so distance decides. Red tells
  // them apart: yellow has it, cyan does not.
  const RenderWorld::Rgb overlap = w.At(110, 120);  // Near over Far
  EXPECT_GT(overlap.g, 200);
  EXPECT_GT(overlap.b, 200);
  EXPECT_LT(overlap.r, 40);
}

TEST(WorldDrawing, TheCullingMaskAndInactiveObjectsLeaveRenderersOut) {
  RenderWorld w;
  engine::Camera* camera = AddCamera();
  engine::ui::SpriteRenderer* culled = AddSprite("Culled", {0, 0, 0}, {1, 0, 0, 1});
  culled->gameObject()->SetLayer(5);
  // Clears only the bit of layer 5; the other layers stay visible to the camera.
  camera->SetCullingMask(engine::Camera::kEverything & ~(1u << 5));
  engine::ui::SpriteRenderer* hidden = AddSprite("Hidden", {3, 0, 0}, {1, 0, 0, 1});
  hidden->gameObject()->SetActive(false);
  w.Draw();
  EXPECT_GT(w.At(160, 120).b, 200);
  // Hidden would be centred here: 160 + 3 * 24 = 232.
  EXPECT_GT(w.At(232, 120).b, 200);
}

TEST(WorldDrawing, AMeshShowsItsVertexColoursAndTheCanvasDrawsOverTheWorld) {
  RenderWorld w;
  AddCamera({0, 0, 0, 1});
  engine::GameObject* o = engine::GameObject::Create("Bolt");
  auto* filter = o->AddComponent<engine::MeshFilter>();
  engine::Mesh& mesh = filter->mesh();
  // The corners land on pixels (64, 24), (256, 24) and (64, 216); the samples below sit a little
  // inside them, where one vertex colour still outweighs the other two.
  mesh.AddVert({-4, -4, 0}, {1, 0, 0, 1}, {});
  mesh.AddVert({4, -4, 0}, {0, 1, 0, 1}, {});
  mesh.AddVert({-4, 4, 0}, {0, 0, 1, 1}, {});
  mesh.AddTriangle(0, 1, 2);
  w.AddImage("Hud", 0, 0, 40, 40, Color::white());  // the screen's lower-left corner
  w.Draw();
  EXPECT_GT(w.At(70, 30).r, 180);                               // near (-4, -4)
  EXPECT_GT(w.At(240, 30).g, 180);                              // near (4, -4)
  EXPECT_GT(w.At(70, 200).b, 180);                              // near (-4, 4)
  EXPECT_TRUE(w.At(250, 210).r < 10 && w.At(250, 210).g < 10);  // beyond the hypotenuse
  const RenderWorld::Rgb hud = w.At(20, 20);
  EXPECT_TRUE(hud.r > 250 && hud.g > 250 && hud.b > 250);
}

TEST(WorldDrawing, ASkinnedMeshShowsWhereItsBoneHoldsItInItsMaterialsColour) {
  RenderWorld w;
  AddCamera();
  // A square of one unit about the origin, every vertex held by joint 0 bound where it is.
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->AddVert({-0.5f, -0.5f, 0}, Color::white(), {});
  mesh->AddVert({-0.5f, 0.5f, 0}, Color::white(), {});
  mesh->AddVert({0.5f, 0.5f, 0}, Color::white(), {});
  mesh->AddVert({0.5f, -0.5f, 0}, Color::white(), {});
  mesh->AddTriangle(0, 1, 2);
  mesh->AddTriangle(2, 3, 0);
  // One entry for each of the four vertices: first the joint indices, then their weights, so joint
  // 0 has the full weight 1.
  mesh->boneWeights.assign(4, {{0, 0, 0, 0}, {1, 0, 0, 0}});
  // With an identity bind pose the bone's own transform is the whole movement of the vertices.
  mesh->bindposes = {engine::Matrix4x4::Identity()};
  engine::GameObject* fish = engine::GameObject::Create("Fish");
  engine::GameObject* bone = engine::GameObject::Create("Bone", fish);
  bone->transform()->SetLocalPosition({2, 0, 0});  // the square at x 1.5..2.5: 196..220
  auto* skinned =
      engine::GameObject::Create("Body", fish)->AddComponent<engine::SkinnedMeshRenderer>();
  skinned->SetSharedMesh(mesh);
  skinned->SetBones({bone->transform()});
  auto material = std::make_shared<engine::Material>();
  material->SetColor({1, 0, 0, 1});
  skinned->SetSharedMaterial(material);
  w.Draw();
  EXPECT_GT(w.At(208, 120).r, 200);
  // The vertices are white, so low blue shows that the material's colour has been applied.
  EXPECT_LT(w.At(208, 120).b, 40);
  EXPECT_GT(w.At(160, 120).b, 200);  // not where the mesh lies unposed
  // Only the bone moves, so the second Draw() must pose the mesh afresh: x -2.5..-1.5 is pixels
  // 100..124.
  bone->transform()->SetLocalPosition({-2, 0, 0});
  w.Draw();
  EXPECT_GT(w.At(112, 120).r, 200);
  EXPECT_GT(w.At(208, 120).b, 200);
  skinned->SetEnabled(false);
  w.Draw();
  EXPECT_GT(w.At(112, 120).b, 200);
}

}  // namespace
}  // namespace quill::render
