// Materials shared and instanced, property blocks, readable textures and atlas packing.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/templates/Instantiate.h"
#include "engine/templates/Template.h"
#include "engine/world/MeshFilter.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/Shaders.h"
#include "engine/world/TextureAtlas.h"
#include "engine/world/TexturePixels.h"

namespace quill::engine {
namespace {

TEST(Materials, AnInstanceIsMadeOnFirstUseAndLeavesTheSharedOneAlone) {
  testing::WorldScene scene;
  auto shared = std::make_shared<Material>(Shaders::kEntity, "fish");
  auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  // Set after both renderers took the material, so seeing it through b shows that they hold the
  // same object and not copies.
  shared->SetColor(Color(1, 0, 0, 1));
  EXPECT_EQ(b->sharedMaterial()->color(), Color(1, 0, 0, 1));  // shared: seen by both

  // The first call swaps a's shared material for a private copy. From here a's sharedMaterial()
  // gives that copy too, while b still holds the original.
  Material& own = a->material();
  EXPECT_TRUE(a->HasMaterialInstance());
  EXPECT_EQ(own.name(), "fish (Instance)");
  EXPECT_NE(own.instanceId(), shared->instanceId());
  EXPECT_EQ(own.color(), Color(1, 0, 0, 1));  // a copy of every property
  own.SetColor(Color(0, 1, 0, 1));
  own.SetMainTextureScale({2.5f, 0.2f});
  EXPECT_EQ(shared->color(), Color(1, 0, 0, 1));
  EXPECT_EQ(b->sharedMaterial().get(), shared.get());
  // Later calls must not copy again, or the reference held in own would no longer be the material
  // a draws with.
  EXPECT_EQ(&a->material(), &own);  // the same instance afterwards
  EXPECT_EQ(a->sharedMaterial().get(), &own);
  EXPECT_EQ(own.mainTextureScale(), Vector2(2.5f, 0.2f));
  // A renderer without a material gets a default one first.
  auto* bare = GameObject::Create("c")->AddComponent<MeshRenderer>();
  EXPECT_EQ(bare->material().shader(), Shaders::kUnlit);
}

TEST(Materials, ShadersBringTheirPropertiesAndUnknownOnesAreLogged) {
  testing::WorldScene scene;
  Material entity(Shaders::kEntity);
  EXPECT_TRUE(entity.HasProperty("_Tex_Color") && entity.HasProperty("_Bing_power"));
  EXPECT_EQ(entity.GetColor("_Tex_Color"), Color::white());
  Material bumped(Shaders::kBumped);
  EXPECT_TRUE(bumped.HasProperty("_BumpMap"));
  EXPECT_FALSE(bumped.HasProperty("_Tex_Color"));
  // A shader nobody knows does not make construction fail; it leaves a warning in the log.
  Material odd("Legacy/Glass");
  EXPECT_TRUE(scene.log.Contains(LogLevel::Warning, "unknown shader \"Legacy/Glass\""));
}

TEST(Materials, TheRenderersTextureIsItsMainTexture) {
  testing::WorldScene scene;
  auto* r = GameObject::Create("floor")->AddComponent<MeshRenderer>();
  EXPECT_FALSE(r->texture());
  auto texture = TexturePixels::Create(4, 4, "t");
  // The renderer has no material yet, so setting a texture must give it one to hold the texture.
  r->SetTexture(texture);
  EXPECT_EQ(r->texture(), texture);
  EXPECT_EQ(r->sharedMaterial()->mainTexture(), texture);
}

TEST(Materials, TemplatesDescribeMaterialsAndCopiesShareThem) {
  testing::WorldScene scene;
  TemplateLoadResult t = Template::Parse(R"({"name": "Bolt", "components": [
    {"type": "MeshRenderer", "fields": {"sortingOrder": 3, "materials": [
      {"shader": "Quill/Entity", "renderQueue": 3000, "colors": {"_Tex_Color": [1, 0.5, 0.5]},
       "floats": {"_Bing_power": 1}, "textureScales": {"_MainTex": [4, 0.2]}}]}}]})",
                                         "bolt");
  ASSERT_TRUE(t) << t.error;
  GameObject* bolt = Instantiate(*t);
  auto* r = bolt->GetComponent<MeshRenderer>();
  const Material& m = *r->sharedMaterial();
  EXPECT_EQ(r->sortingOrder, 3);
  EXPECT_EQ(m.renderQueue(), 3000);
  // The template gives three numbers for the colour; the missing alpha reads as 1.
  EXPECT_EQ(m.GetColor("_Tex_Color"), Color(1, 0.5f, 0.5f, 1));
  EXPECT_FLOAT_EQ(m.GetFloat("_Bing_power"), 1);
  EXPECT_EQ(m.mainTextureScale(), Vector2(4, 0.2f));
  GameObject* copy = Instantiate(*bolt);
  // Compares pointers: a copy takes the same material object, and only a call to material() would
  // split the two.
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->sharedMaterial(), r->sharedMaterial());
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->sortingOrder, 3);
}

TEST(PropertyBlocks, ReadSetAndWriteBackPerRenderer) {
  testing::WorldScene scene;
  auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
  MaterialPropertyBlock scratch;
  // Replaces what the scratch block holds with the renderer's own block, so a renderer without one
  // leaves it empty.
  a->GetPropertyBlock(scratch);
  EXPECT_TRUE(scratch.isEmpty());
  scratch.SetColor("_Tex_Color", Color(1, 0.58f, 0.58f, 1));
  a->SetPropertyBlock(scratch);
  scratch.SetFloat("_Bing_power", 1);  // the renderer kept a copy
  EXPECT_FALSE(a->propertyBlock().HasFloat("_Bing_power"));
  // The scratch block still holds a colour and a float from a; reading b must clear both, or a's
  // values would leak into b when written back.
  b->GetPropertyBlock(scratch);  // one scratch block serves the next renderer
  EXPECT_TRUE(scratch.isEmpty());
  a->GetPropertyBlock(scratch);
  EXPECT_EQ(scratch.GetColor("_Tex_Color"), Color(1, 0.58f, 0.58f, 1));
  // The 7 is the fallback for a property that is not set. The 1 set on the scratch block after a
  // took its copy is gone, since reading a replaced the whole block.
  EXPECT_FLOAT_EQ(scratch.GetFloat("_Bing_power", 7), 7);
  EXPECT_TRUE(a->HasPropertyBlock());
  EXPECT_FALSE(b->HasPropertyBlock());
}

TEST(Textures, PixelsReadAndWriteAsThirtyTwoBitColours) {
  auto t = TexturePixels::Create(3, 2);
  std::vector<Color32> pixels(6);
  // Red is ten times the index, so a pixel out of place shows: 0, 10, 20 in the bottom row and 30,
  // 40, 50 in the top one.
  for (std::size_t i = 0; i < 6; ++i) pixels[i] = {static_cast<std::uint8_t>(i * 10), 1, 2, 255};
  TexturePixels::SetPixels32(*t, pixels);
  EXPECT_EQ(TexturePixels::GetPixels32(*t), pixels);
  // Pixel (0, 0) is the lower left: the last stored row.
  EXPECT_EQ(t->rgba[3 * 4], 0);
  // Pixels run along the rows from the lower left, so (2, 1) is index 1 * 3 + 2 = 5, with red 50.
  // In storage the top row comes first; without that flip the byte checked above would be 30.
  EXPECT_EQ(TexturePixels::GetPixel(*t, 2, 1).r, 50);
  EXPECT_EQ(TexturePixels::GetPixel(*t, 9, 9).r, 50);  // clamped
  // The list must hold the texture's 3 * 2 = 6 pixels; a shorter one is refused.
  EXPECT_THROW(TexturePixels::SetPixels32(*t, {{}}), std::invalid_argument);
  auto copy = TexturePixels::CopyARGB32(*t);
  ASSERT_TRUE(copy);
  EXPECT_EQ(TexturePixels::GetPixels32(*copy), pixels);
  // A texture with a size but no pixels, as when only its dimensions are known. Reading it gives
  // nothing rather than throwing.
  Texture sizeOnly;
  sizeOnly.width = sizeOnly.height = 8;
  EXPECT_FALSE(TexturePixels::IsReadable(sizeOnly));
  EXPECT_FALSE(TexturePixels::CopyARGB32(sizeOnly));
  EXPECT_TRUE(TexturePixels::GetPixels32(sizeOnly).empty());
}

// An opaque texture of a single red value, which tells the pieces apart once they are packed.
std::shared_ptr<const Texture> Solid(int w, int h, std::uint8_t r) {
  auto t = TexturePixels::Create(w, h);
  TexturePixels::SetPixels32(*t,
                             std::vector<Color32>(static_cast<std::size_t>(w * h), {r, 0, 0, 255}));
  return t;
}

TEST(Atlas, TexturesPackDisjointWithTheirPaddingAndTheirPixels) {
  testing::WorldScene scene;
  auto atlas = TexturePixels::Create(1024, 1024);
  const std::vector<std::shared_ptr<const Texture>> pieces = {Solid(64, 32, 10), Solid(32, 32, 20),
                                                              Solid(100, 10, 30)};
  std::vector<Rect> rects = TextureAtlas::PackTextures(*atlas, pieces, 5);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(atlas->width, 1024);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // Rectangles come back as fractions of the atlas, so they are scaled to pixels here. 1024 is a
    // power of two, which keeps whole pixel sizes exact: 64 / 1024 = 0.0625, and back to 64.
    const Rect px(rects[i].x * 1024, rects[i].y * 1024, rects[i].width * 1024,
                  rects[i].height * 1024);
    EXPECT_FLOAT_EQ(px.width, static_cast<float>(pieces[i]->width));
    EXPECT_FLOAT_EQ(px.height, static_cast<float>(pieces[i]->height));
    // The piece's pixels sit in its rectangle.
    const int cx = static_cast<int>(px.x + px.width / 2),
              cy = static_cast<int>(px.y + px.height / 2);
    // Rectangles keep the order of the pieces, whose reds are 10, 20 and 30.
    EXPECT_EQ(TexturePixels::GetPixel(*atlas, cx, cy).r, 10 * (i + 1));
    // With j below i, each pair is compared once.
    for (std::size_t j = 0; j < i; ++j) {
      const Rect other(rects[j].x * 1024, rects[j].y * 1024, rects[j].width * 1024,
                       rects[j].height * 1024);
      // At least 5 pixels apart on one axis.
      const bool apart = px.x >= other.xMax() + 5 || other.x >= px.xMax() + 5 ||
                         px.y >= other.yMax() + 5 || other.y >= px.yMax() + 5;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST(Atlas, GrowsWithinItsLimitAndRefusesPastIt) {
  testing::WorldScene scene;
  struct Case {
    int start;
    int pieces;
    int side;
    int maxSize;
    int grown;  // 0: refused
  };
  // Two pieces of 60 with 2 between them need 122 pixels a side, so four fit in 128 but not in 64,
  // where the third case's limit stops them. Sixteen need four a side, 4 * 60 + 3 * 2 = 246, and
  // so 256.
  for (const Case& c : std::vector<Case>{{64, 4, 60, 256, 128},
                                         {64, 1, 60, 256, 64},
                                         {32, 4, 60, 64, 0},
                                         {16, 16, 60, 2048, 256}}) {
    auto atlas = TexturePixels::Create(c.start, c.start);
    // The same texture repeated: each entry still gets a rectangle of its own.
    std::vector<std::shared_ptr<const Texture>> pieces(static_cast<std::size_t>(c.pieces),
                                                       Solid(c.side, c.side, 1));
    std::vector<Rect> rects = TextureAtlas::PackTextures(*atlas, pieces, 2, c.maxSize);
    if (c.grown == 0) {
      // A refusal returns no rectangles at all, even though one piece would have fitted.
      EXPECT_TRUE(rects.empty());
      EXPECT_TRUE(scene.log.Contains(LogLevel::Error, "do not fit"));
      EXPECT_EQ(atlas->width, c.start);  // untouched
    } else {
      EXPECT_EQ(rects.size(), pieces.size());
      // The larger side is compared, as growth need not keep the atlas square.
      EXPECT_EQ(std::max(atlas->width, atlas->height), c.grown) << c.pieces << " pieces";
    }
  }
}

TEST(Atlas, AMissingTextureGetsAnEmptyRectangle) {
  testing::WorldScene scene;
  auto atlas = TexturePixels::Create(128, 128);
  std::vector<Rect> rects =
      TextureAtlas::PackTextures(*atlas, {Solid(8, 8, 1), nullptr, Solid(8, 8, 2)}, 5);
  ASSERT_EQ(rects.size(), 3u);
  // The missing piece keeps its place in the result, so index 2 still belongs to the third
  // texture.
  EXPECT_EQ(rects[1], Rect());
  EXPECT_GT(rects[2].width, 0);
  EXPECT_TRUE(scene.log.Contains(LogLevel::Warning, "texture 1 is missing"));
}

TEST(Meshes, AppendingMovesTheVerticesAndKeepsEveryArrayWhole) {
  // Three vertices and one triangle, for all its name.
  Mesh quad;
  quad.AddVert({0, 0, 0}, Color::white(), {0, 0});
  quad.AddVert({1, 0, 0}, Color::white(), {1, 0});
  quad.AddVert({1, 1, 0}, Color::white(), {1, 1});
  quad.AddTriangle(0, 1, 2);
  Mesh combined;
  combined.Append(quad, Matrix4x4::TRS({10, 0, 0}, Quaternion::Identity(), Vector3::one()));
  // Set between the two appends, so the first piece arrives without uv2 and the second with it.
  quad.uv2 = quad.uv;
  combined.Append(quad, Matrix4x4::Identity());
  EXPECT_EQ(combined.vertexCount(), 6u);
  // The quad's vertex 1, at (1, 0, 0), moved by 10 along x.
  EXPECT_EQ(combined.vertices[1], Vector3(11, 0, 0));
  EXPECT_EQ(combined.uv2.size(), 6u);  // filled with defaults for the first piece
  // The second piece's indices are shifted by the three vertices already there; unshifted, both
  // triangles would use the first piece.
  EXPECT_EQ(combined.triangles(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(combined.IsConsistent());
  EXPECT_EQ(combined.bounds().max(), Vector3(11, 1, 0));
  // Vertices run from 0 to 5, so 6 is the first index past the end.
  EXPECT_THROW(combined.AddTriangle(0, 1, 6), std::invalid_argument);
}

}  // namespace
}  // namespace quill::engine
