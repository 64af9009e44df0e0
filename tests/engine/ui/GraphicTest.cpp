/*
 * Checks how interface graphics turn into vertices, from the bare mesh builder up to images made
 * from templates. The tests place a rectangle in a UiWorld, add a graphic and read mesh(), which
 * rebuilds on demand when a property or the size has changed. Expected coordinates are local to
 * the rectangle, counted from its lower-left corner. Quad vertices run lower left, upper left,
 * upper right, lower right, so indices 0, 2 and 3 pick out known corners.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SpriteLibrary.h"

namespace quill::engine::ui {
namespace {

using testing::UiWorld;

TEST(MeshBuilder, QuadsReadAsTriangleStreamsAndBack) {
  MeshBuilder mesh;
  UIVertex v[4];
  const Vector3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 4; ++i) v[i].position = corners[i];
  mesh.AddQuad(v[0], v[1], v[2], v[3]);
  std::vector<UIVertex> stream;
  mesh.GetTriangleStream(stream);
  ASSERT_EQ(stream.size(), 6u);
  // A quad becomes two triangles that share the diagonal from corner 0 to corner 2, so four
  // vertices turn into six stream entries.
  const int expected[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stream[i].position, v[expected[i]].position);
  stream.push_back(v[0]);  // an incomplete triangle is dropped
  mesh.SetTriangleStream(stream);
  EXPECT_EQ(mesh.vertexCount(), 6u);
  EXPECT_EQ(mesh.indexCount(), 6u);
  // Valid indices are 0 to 5 here, so 6 is the first one past the end.
  EXPECT_THROW(mesh.AddTriangle(0, 1, 6), std::out_of_range);
}

// Moves vertex 2 of every quad, as effects that work by vertex index do.
struct LiftThirdVertex : MeshModifier {
  int calls = 0;
  void ModifyMesh(MeshBuilder& mesh) override {
    ++calls;
    // Stepping by four relies on modifiers seeing whole quads of four vertices, not a triangle
    // stream.
    for (std::size_t i = 2; i < mesh.vertexCount(); i += 4) mesh.vertex(i).position.y += 5;
  }
};

TEST(Graphic, RebuildsOnlyWhenDirtyAndHandsTheMeshToModifiers) {
  UiWorld ui;
  RectTransform* rect = ui.Place("Img", 0, 0, 100, 50);
  auto* image = rect->gameObject()->AddComponent<Image>();
  auto* lift = rect->gameObject()->AddComponent<LiftThirdVertex>();
  const MeshBuilder& mesh = image->mesh();
  ASSERT_EQ(mesh.vertexCount(), 4u);
  EXPECT_FLOAT_EQ(mesh.vertex(2).position.y, 55);
  int built = image->rebuildCount();
  image->mesh();
  EXPECT_EQ(image->rebuildCount(), built);
  image->SetColor({1, 0, 0, 1});
  EXPECT_EQ(image->mesh().vertex(0).color, (Color{1, 0, 0, 1}));
  rect->SetSizeDelta({200, 50});  // a new size rebuilds without being marked
  EXPECT_FLOAT_EQ(image->mesh().vertex(3).position.x, 200);
  EXPECT_EQ(lift->calls, image->rebuildCount());
}

std::shared_ptr<Sprite> MakeSprite(float w, float h, SpriteBorder border) {
  auto texture = std::make_shared<Texture>();
  texture->name = "atlas";
  texture->width = static_cast<int>(w);
  texture->height = static_cast<int>(h);
  auto sprite = std::make_shared<Sprite>();
  sprite->name = "frame";
  sprite->texture = texture;
  // The sprite covers its whole texture, so a border of 10 on a 64 pixel texture ends at texture
  // coordinate 10/64.
  sprite->rect = {0, 0, w, h};
  sprite->border = border;
  return sprite;
}

TEST(Image, SlicedKeepsTheBordersAndFilledCutsFromItsOrigin) {
  UiWorld ui;
  RectTransform* rect = ui.Place("Img", 0, 0, 300, 100);
  auto* image = rect->gameObject()->AddComponent<Image>();
  image->SetSprite(MakeSprite(64, 64, {10, 10, 10, 10}));
  image->SetType(Image::Type::Sliced);
  const MeshBuilder& sliced = image->mesh();
  // Two cuts each way give 3 x 3 patches of 4 vertices, 36 in all.
  ASSERT_EQ(sliced.vertexCount(), 36u);
  // The first quad is the lower-left corner, border-sized, with the border's texture part.
  EXPECT_FLOAT_EQ(sliced.vertex(2).position.x, 10);
  EXPECT_FLOAT_EQ(sliced.vertex(2).position.y, 10);
  EXPECT_FLOAT_EQ(sliced.vertex(2).uv.x, 10.0f / 64);
  image->SetType(Image::Type::Filled);
  image->SetFillAmount(0.25f);
  // A quarter of 300 is 75, measured from the left; origin 1 fills from the right, so the quad
  // then starts at 300 - 75 = 225.
  EXPECT_FLOAT_EQ(image->mesh().vertex(3).position.x, 75);
  image->SetFillOrigin(1);
  EXPECT_FLOAT_EQ(image->mesh().vertex(0).position.x, 225);
  // A fill amount that is not a number draws nothing instead of putting NaN into vertex positions.
  image->SetFillAmount(std::nanf(""));
  EXPECT_EQ(image->mesh().vertexCount(), 0u);
}

TEST(RawImage, StretchesItsTexturePart) {
  UiWorld ui;
  RectTransform* rect = ui.Place("Photo", 10, 10, 64, 32);
  auto* raw = rect->gameObject()->AddComponent<RawImage>();
  raw->SetUvRect({0.5f, 0, 0.5f, 1});
  const MeshBuilder& mesh = raw->mesh();
  ASSERT_EQ(mesh.vertexCount(), 4u);
  EXPECT_FLOAT_EQ(mesh.vertex(0).uv.x, 0.5f);
  EXPECT_FLOAT_EQ(mesh.vertex(2).uv.x, 1.0f);
  // The edge is at 64, not 74, because the rectangle's own position does not enter its mesh.
  EXPECT_FLOAT_EQ(mesh.vertex(2).position.x, 64);
}

TEST(Image, TemplateSpriteComesFromTheLibrary) {
  UiWorld ui;
  SpriteLibrary::Instance().AddSprite(MakeSprite(32, 16, {}));
  LogCapture log;
  auto parsed = Template::Parse(R"({"name": "I", "children": [
      {"name": "A", "components": [{"type": "Image", "fields": {"sprite": "frame"}}]},
      {"name": "B", "components": [{"type": "Image", "fields": {"sprite": "nothing"}}]}]})",
                                "img");
  ASSERT_TRUE(parsed);
  GameObject* root = Instantiate(*parsed, ui.canvasObject);
  auto* a = root->transform()->Find("A")->gameObject()->GetComponent<Image>();
  ASSERT_TRUE(a->sprite());
  EXPECT_EQ(a->nativeSize(), Vector2(32, 16));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no sprite named \"nothing\""));
}

}  // namespace
}  // namespace quill::engine::ui
