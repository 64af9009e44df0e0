// The world as only a depth-tested, per-pixel renderer draws it: meshes that cross each
// other, meshes bent by their bones on the GPU, and the materials' shaders (the entity
// tint and ice, lightmaps, normal maps, texture scale and offset), through draw items.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/assets/Texture2D.h"
#include "engine/components/Camera.h"
#include "engine/components/LightmapSettings.h"
#include "engine/world/MeshFilter.h"
#include "engine/world/MeshRenderer.h"

namespace quill::render {
namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;
using testing::RenderWorld;
using testing::SolidTexture;

// An orthographic camera 10 units before the origin, 10 units high on a 240-pixel screen:
// 24 pixels a unit, the origin at the screen's centre (160, 120).
engine::Camera* AddCamera() {
  engine::GameObject* o = engine::GameObject::Create("Camera");
  o->transform()->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<engine::Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(5);
  camera->SetBackgroundColor({0, 0, 0, 1});
  return camera;
}

// A quad from (x0, y0, z0) to (x1, y1, z1) (z runs along x), texture coordinates 0..1 in
// both sets, facing the camera.
std::shared_ptr<MeshData> Quad(float x0, float y0, float x1, float y1, float z0 = 0, float z1 = 0,
                               Color color = Color::white()) {
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z1}, {x1, y0, z1}};
  mesh->uv0 = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mesh->uv1 = mesh->uv0;
  mesh->colors.assign(4, color);
  mesh->indices = {0, 1, 2, 2, 3, 0};
  return mesh;
}

DrawItem Item(std::shared_ptr<MeshData> mesh, const std::string& shader = shader_names::kUnlit) {
  DrawItem item;
  item.mesh = std::move(mesh);
  item.shader = shader;
  return item;
}

// A picture `w` x 1 of the given texels, left to right.
std::shared_ptr<engine::Texture> Strip(std::vector<Color> texels, const std::string& name) {
  auto t = SolidTexture(static_cast<int>(texels.size()), 1, Color::white(), name);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    t->rgba[i * 4] = Color::ToByte(texels[i].r);
    t->rgba[i * 4 + 1] = Color::ToByte(texels[i].g);
    t->rgba[i * 4 + 2] = Color::ToByte(texels[i].b);
    t->rgba[i * 4 + 3] = Color::ToByte(texels[i].a);
  }
  return t;
}

bool Near(RenderWorld::Rgb c, int r, int g, int b, int tolerance = 3) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}

TEST(Materials, IntersectingQuadsShowTheNearerOneOnEachSideOfTheirCrossing) {
  RenderWorld w;
  AddCamera();
  // Red leans from near (z -1) on the left to far (z 1) on the right through the green
  // one at z 0; their centres are equally far, so no order of whole quads is right.
  DrawItem red = Item(Quad(-4, -3, 4, 3, -1, 1, {1, 0, 0, 1}));
  DrawItem green = Item(Quad(-4, -3, 4, 3, 0, 0, {0, 1, 0, 1}));
  red.order = 1;
  green.order = 2;
  w.AddItems({red, green});
  w.Draw();
  EXPECT_TRUE(Near(w.At(160 - 48, 120), 255, 0, 0)) << "left of the crossing";
  EXPECT_TRUE(Near(w.At(160 + 48, 120), 0, 255, 0)) << "right of the crossing";
  // Within a pixel of the crossing either may win (the rasteriser's depth rounding).
  EXPECT_TRUE(Near(w.At(160 - 3, 60), 255, 0, 0));
  EXPECT_TRUE(Near(w.At(160 + 3, 60), 0, 255, 0));
}

// A second camera over the right half of the screen: depth only keeps the first one's
// picture under it (and its own items then test against a fresh depth buffer), a solid
// colour replaces it, nothing keeps even the depth.
TEST(Materials, CamerasClearTheirRectangleAsTheirFlagsSay) {
  struct Case {
    engine::CameraClearFlags flags;
    Color background;
    bool firstShows;
  };
  const Case cases[] = {{engine::CameraClearFlags::kDepth, {0, 0, 1, 1}, true},
                        {engine::CameraClearFlags::kSolidColor, {0, 0, 1, 1}, false},
                        {engine::CameraClearFlags::kSolidColor, {0, 0, 1, 0}, true},
                        {engine::CameraClearFlags::kNothing, {0, 0, 1, 1}, true}};
  for (const Case& c : cases) {
    RenderWorld w;
    AddCamera()->SetBackgroundColor({1, 0, 0, 1});
    engine::Camera* second = AddCamera();
    second->SetDepth(1);
    second->SetRect({0.5f, 0, 0.5f, 1});
    second->SetClearFlags(c.flags);
    second->SetBackgroundColor(c.background);
    second->SetCullingMask(0);  // draws nothing of its own
    w.Draw();
    EXPECT_TRUE(Near(w.At(40, 120), 255, 0, 0));
    EXPECT_EQ(Near(w.At(280, 120), 255, 0, 0), c.firstShows) << static_cast<int>(c.flags);
  }
}

TEST(Materials, ATransparentItemBlendsOverOpaqueOnesWhateverTheirOrder) {
  RenderWorld w;
  AddCamera();
  DrawItem glass = Item(Quad(-2, -2, 2, 2, -1, -1, {0, 0, 1, 0.5f}));
  glass.transparent = true;
  glass.order = 1;
  DrawItem wall = Item(Quad(-4, -4, 4, 4, 1, 1, {1, 0, 0, 1}));
  wall.order = 2;
  DrawItem hidden = Item(Quad(-1, -1, 1, 1, 3, 3, {0, 1, 0, 0.5f}));  // behind the wall
  hidden.transparent = true;
  w.AddItems({glass, wall, hidden});
  w.Draw();
  EXPECT_TRUE(Near(w.At(160, 120), 128, 0, 127, 4));
  EXPECT_TRUE(Near(w.At(160 + 72, 120), 255, 0, 0));
}

// Two bones along x: the left half of a strip follows bone 0, the right half bone 1.
TEST(Materials, ASkinnedMeshIsPosedByItsBonesOnTheGpu) {
  RenderWorld w;
  AddCamera();
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{-4, -1, 0}, {-4, 1, 0}, {0, 1, 0}, {0, -1, 0},
                     {0, -1, 0},  {0, 1, 0},  {4, 1, 0}, {4, -1, 0}};
  mesh->colors.assign(8, {1, 1, 0, 1});
  mesh->joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                  {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  mesh->weights.assign(8, {1, 0, 0, 0});
  mesh->indices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
  DrawItem item = Item(mesh);
  item.joints = {Matrix4x4::Identity(),
                 Matrix4x4::TRS({0, 3, 0}, engine::Quaternion::Identity(), Vector3::one())};
  // The model matrix is not applied to a skinned item: the joints place it.
  item.model = Matrix4x4::TRS({100, 0, 0}, engine::Quaternion::Identity(), Vector3::one());
  w.AddItems({item});
  w.Draw();
  EXPECT_TRUE(Near(w.At(160 - 48, 120), 255, 255, 0)) << "bone 0 keeps the left half";
  EXPECT_TRUE(Near(w.At(160 + 48, 120 + 72), 255, 255, 0)) << "bone 1 lifts the right half";
  EXPECT_TRUE(Near(w.At(160 + 48, 120), 0, 0, 0)) << "where the right half was";
}

TEST(Materials, TheEntityTintAndIceStrengthChangeItsPixels) {
  struct Case {
    Color tint;
    float ice;
    int r, g, b;
  };
  // The hit flash's red (1, 0.58, 0.58) multiplies the picture; full ice turns white
  // pale blue: (0.35, 0.55, 0.75) + brightness x (0.5, 0.45, 0.35), clamped.
  const Case cases[] = {
      {Color::white(), 0, 255, 255, 255},
      {{1, 0.58f, 0.58f, 1}, 0, 255, 148, 148},
      {Color::white(), 1, 217, 255, 255},
      {Color::white(), 0.5f, 236, 255, 255},
  };
  for (const Case& c : cases) {
    RenderWorld w;
    AddCamera();
    DrawItem item = Item(Quad(-4, -4, 4, 4), shader_names::kEntity);
    item.SetTexture("_MainTex", SolidTexture(2, 2, Color::white()));
    item.SetColor("_Tex_Color", c.tint);
    item.SetFloat("_Bing_power", c.ice);
    w.AddItems({item});
    w.Draw();
    EXPECT_TRUE(Near(w.At(160, 120), c.r, c.g, c.b))
        << c.tint.g << " ice " << c.ice << ": " << w.At(160, 120).r << "," << w.At(160, 120).g
        << "," << w.At(160, 120).b;
  }
  // Ice on a dark picture: bluer than it is red.
  RenderWorld w;
  AddCamera();
  DrawItem item = Item(Quad(-4, -4, 4, 4, 0, 0, {0.2f, 0.2f, 0.2f, 1}), shader_names::kEntity);
  item.SetFloat("_Bing_power", 1);
  w.AddItems({item});
  w.Draw();
  EXPECT_GT(w.At(160, 120).b, w.At(160, 120).r + 40);
}

TEST(Materials, ALightmapLightsTheMeshThroughItsSecondTextureCoordinates) {
  RenderWorld w;
  AddCamera();
  // Dark on the left, mid grey (the picture's own colour) on the right.
  auto lightmap = Strip({{0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}}, "lightmap");
  auto mesh = Quad(-4, -2, 4, 2);
  mesh->uv0.assign(4, {0.5f, 0.5f});  // the main texture is one colour anyway
  DrawItem whole = Item(mesh, shader_names::kLightmapped);
  whole.SetTexture("_MainTex", SolidTexture(2, 2, {1, 1, 0, 1}));
  whole.SetTexture("_Lightmap", lightmap);
  whole.pointSampling = true;
  // A second mesh above reads only the left half of the lightmap (scale x, y, offset x, y).
  DrawItem part = whole;
  part.mesh = Quad(-4, 2.5f, 4, 4.5f);
  part.SetVector("_Lightmap_ST", {0.5f, 1, 0, 0});
  w.AddItems({whole, part});
  w.Draw();
  EXPECT_TRUE(Near(w.At(160 - 60, 120), 128, 128, 0, 4));
  EXPECT_TRUE(Near(w.At(160 + 60, 120), 255, 255, 0, 4));
  EXPECT_TRUE(Near(w.At(160 + 60, 120 + 84), 128, 128, 0, 4));
}

TEST(Materials, AMeshRendererWithALightmapIndexReadsTheEnginesLightmap) {
  RenderWorld w;
  AddCamera();
  engine::Texture2D lightmap("Lightmap-0", engine::kNoObject,
                             SolidTexture(2, 2, {0.25f, 0.25f, 0.25f, 1}, "lightmap"));
  engine::LightmapSettings::Instance().lightmaps = {{&lightmap, {}}};
  engine::GameObject* o = engine::GameObject::Create("Floor");
  engine::Mesh& mesh = o->AddComponent<engine::MeshFilter>()->mesh();
  mesh.AddVert({-4, -4, 0}, Color::white(), {0, 0});
  mesh.AddVert({-4, 4, 0}, Color::white(), {0, 1});
  mesh.AddVert({4, 4, 0}, Color::white(), {1, 1});
  mesh.AddVert({4, -4, 0}, Color::white(), {1, 0});
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(2, 3, 0);
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  w.Draw();
  EXPECT_TRUE(Near(w.At(160, 120), 255, 255, 255));  // no lightmap index yet
  renderer->lightmapIndex = 0;
  w.Draw();
  EXPECT_TRUE(Near(w.At(160, 120), 128, 128, 128, 4));
  renderer->lightmapIndex = 3;  // no such lightmap: drawn unlit
  w.Draw();
  EXPECT_TRUE(Near(w.At(160, 120), 255, 255, 255));
  engine::LightmapSettings::Instance().lightmaps.clear();
}

TEST(Materials, ANormalMapReadThroughTheSecondCoordinatesBendsTheLight) {
  RenderWorld w;
  AddCamera();
  WorldLight light;
  light.direction = {0, 0, 1};  // straight from the camera into the scene
  light.color = {0.8f, 0.8f, 0.8f, 1};
  light.ambient = {0.2f, 0.2f, 0.2f, 1};
  w.renderer->SetWorldLight(light);
  // Left texel: the flat normal (facing the light); right: a normal turned along x.
  auto bump = Strip({{0.5f, 0.5f, 1, 1}, {1, 0.5f, 0.5f, 1}}, "bump");
  auto mesh = Quad(-4, -2, 4, 2);
  mesh->normals.assign(4, {0, 0, -1});
  mesh->tangents.assign(4, {1, 0, 0, 1});
  mesh->uv0.assign(4, {0, 0});  // the first set stays on one texel of the bump map
  DrawItem item = Item(mesh, shader_names::kNormalMapped);
  item.SetTexture("_BumpMap", bump);
  item.pointSampling = true;
  w.AddItems({item});
  w.Draw();
  EXPECT_TRUE(Near(w.At(160 - 60, 120), 255, 255, 255, 4)) << w.At(100, 120).r;
  EXPECT_TRUE(Near(w.At(160 + 60, 120), 51, 51, 51, 6)) << w.At(220, 120).r;
}

TEST(Materials, TheMainTexturesScaleAndOffsetMoveItOverTheMesh) {
  struct Case {
    Vec4 scaleOffset;
    bool redAtQuarters[4];  // at 1/8, 3/8, 5/8 and 7/8 of the quad's width
  };
  const Case cases[] = {
      {{1, 1, 0, 0}, {true, true, false, false}},
      {{0.5f, 1, 0.5f, 0}, {false, false, false, false}},
      {{2, 1, 0, 0}, {true, false, true, false}},     // repeated twice
      {{1, 1, 0.5f, 0}, {false, false, true, true}},  // shifted by half, wrapping
  };
  for (const Case& c : cases) {
    RenderWorld w;
    AddCamera();
    DrawItem item = Item(Quad(-4, -2, 4, 2));
    // Red on the left half, green on the right; read smoothly, so that the quarters'
    // middles are away from where the halves blend.
    const Color r{1, 0, 0, 1}, g{0, 1, 0, 1};
    item.SetTexture("_MainTex", Strip({r, r, r, r, g, g, g, g}, "halves"));
    item.mainTextureScaleOffset = c.scaleOffset;
    w.AddItems({item});
    w.Draw();
    for (int q = 0; q < 4; ++q) {
      // Quarters are 48 pixels wide from x 64; the middle of each, away from blends.
      const RenderWorld::Rgb px = w.At(64 + 24 + q * 48, 120);
      EXPECT_EQ(px.r > 200 && px.g < 60, c.redAtQuarters[q])
          << "scale " << c.scaleOffset.x << " offset " << c.scaleOffset.z << " quarter " << q;
    }
  }
}

}  // namespace
}  // namespace quill::render
