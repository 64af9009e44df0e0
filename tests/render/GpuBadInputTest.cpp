// What the GL renderer does with what it cannot draw as asked: shaders that do not
// compile, meshes that name what they lack, a context lost or never made, screens of no
// pixels or more than the driver holds. Each gives a clear log line and a defined
// picture, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RenderFixture.h"
#include "engine/components/Camera.h"
#include "engine/runtime/LogCapture.h"
#include "engine/ui/Text.h"

namespace quill::render {
namespace {

using engine::Color;
using testing::RenderWorld;
using testing::SolidTexture;

// An orthographic size of 5 shows 10 units over the fixture's 240 pixels, so one unit is 24 pixels
// and the origin falls on pixel (160, 120). The pixel positions in the tests that call this rest
// on those numbers.
void AddCamera() {
  engine::GameObject* o = engine::GameObject::Create("Camera");
  o->transform()->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<engine::Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(5);
  camera->SetBackgroundColor({0, 0, 0, 1});
}

// The quad reaches 2 units from the origin, so before any model matrix it covers pixels 112 to 208
// across and 72 to 168 up. Each call builds a mesh of its own, which lets a test damage one item
// without touching the others.
DrawItem RedQuad(const std::string& shader) {
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
  mesh->colors.assign(4, {1, 0, 0, 1});
  mesh->indices = {0, 1, 2, 2, 3, 0};
  DrawItem item;
  item.mesh = mesh;
  item.shader = shader;
  return item;
}

TEST(GpuBadInput, AShaderThatDoesNotCompileIsLoggedOnceAndItsObjectsDrawnPlain) {
  RenderWorld w;
  ASSERT_TRUE(w.attached);
  AddCamera();
  engine::LogCapture log;
  w.renderer->shaders().Define("Broken", {"", "void main() { this is not GLSL; }", {}, {}});
  w.AddItems({RedQuad("Broken"), RedQuad("No/Such/Shader")});
  // The second draw meets the same two names again, so the counts of 1 below show that a failure
  // is remembered and not logged once a frame.
  w.Draw();
  w.Draw();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Shader \"Broken\" did not compile"), 1u)
      << log.Text();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Shader \"No/Such/Shader\" is not one"), 1u)
      << log.Text();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "drawn plain"));
  // Both quads lie over the centre, so red there shows that the fallback still uses the vertex
  // colours.
  EXPECT_GT(w.At(160, 120).r, 250);
  EXPECT_LT(w.At(160, 120).g, 5);
}

TEST(GpuBadInput, MeshesThatNameWhatTheyLackAreRefusedOrDrawnInTheirBindPose) {
  RenderWorld w;
  AddCamera();
  engine::LogCapture log;
  DrawItem outOfRange = RedQuad(shader_names::kUnlit);
  // The mesh has four positions, so the highest index it may name is 3.
  std::const_pointer_cast<MeshData>(outOfRange.mesh)->indices = {0, 1, 9};
  DrawItem mismatched = RedQuad(shader_names::kUnlit);
  // One texture coordinate for four positions: a vertex list must be empty or as long as the
  // positions.
  std::const_pointer_cast<MeshData>(mismatched.mesh)->uv0 = {{0, 0}};
  DrawItem notANumber = RedQuad(shader_names::kUnlit);
  // No log line is asked of this mesh; the test only needs both draws to get through it.
  std::const_pointer_cast<MeshData>(notANumber.mesh)->positions[0].x =
      std::numeric_limits<float>::quiet_NaN();
  // Joint 5 of the two given: drawn where the model matrix puts it, unbent.
  DrawItem badJoints = RedQuad(shader_names::kUnlit);
  auto bent = std::const_pointer_cast<MeshData>(badJoints.mesh);
  // All the weight goes to the missing joint, so no valid joint can place the vertices.
  bent->joints.assign(4, {5, 0, 0, 0});
  bent->weights.assign(4, {1, 0, 0, 0});
  badJoints.joints.assign(2, engine::Matrix4x4::Identity());
  // At (3, 3) the quad covers 1 to 5 units each way. The other quads end at 2 units, so the pixel
  // read at the end can only be red through this one.
  badJoints.model =
      engine::Matrix4x4::TRS({3, 3, 0}, engine::Quaternion::Identity(), engine::Vector3::one());
  DrawItem pastTheEnd = RedQuad(shader_names::kUnlit);
  // The mesh has six indices, so a range that starts at 600 holds nothing to draw.
  pastTheEnd.firstIndex = 600;
  w.AddItems({outOfRange, mismatched, notANumber, badJoints, pastTheEnd});
  w.Draw();
  w.Draw();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "names vertex 9 of 4"), 1u) << log.Text();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "do not all have one value per position"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "names joint 5 of 2"), 1u) << log.Text();
  EXPECT_GT(w.At(160 + 72, 120 + 72).r, 250);  // the bind pose at (3, 3)
}

TEST(GpuBadInput, AContextNeverMadeIsLoggedAndTheScreenLeftAsItIs) {
  RenderWorld w;
  engine::LogCapture log;
  Renderer renderer;
  // A factory reports failure by returning null and leaving its reason in `error`, which then ends
  // the log line.
  EXPECT_FALSE(renderer.AttachFrameBuffer([](std::string& error) -> std::unique_ptr<GlContext> {
    error = "no GPU in this test";
    return nullptr;
  }));
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Error, "Headless drawing is off: no GPU in this test"));
  w.AddImage("Red", 0, 0, 10, 10, {1, 0, 0, 1});
  // Drawing without a context has to be harmless: no frame is counted and there is no driver
  // information to give.
  renderer.DrawFrame();
  EXPECT_EQ(renderer.framesDrawn(), 0);
  EXPECT_EQ(renderer.info(), nullptr);
}

// Made when first read: a client nobody reads has no context; the first read makes it (or
// says once why it cannot).
TEST(GpuBadInput, AContextMadeWhenFirstReadIsMadeOnceOrRefusedOnce) {
  RenderWorld w;
  engine::LogCapture log;
  int tries = 0;
  Renderer lazy;
  lazy.AttachFrameBufferWhenRead([&tries](std::string& error) -> std::unique_ptr<GlContext> {
    ++tries;
    error = "no GPU in this test";
    return nullptr;
  });
  // Stepping the loop reads no pixels, so the factory must not have been called by the end of it.
  for (int i = 0; i < 5; ++i) w.world.loop().Step();
  EXPECT_EQ(tries, 0);
  w.AddImage("Red", 0, 0, 10, 10, {1, 0, 0, 1});
  // Two reads but one try: a refusal is final for this renderer, and its error is logged once.
  w.Draw();
  w.Draw();
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Headless drawing is off: no GPU in this test"), 1u);
  Renderer working;
  working.AttachFrameBufferWhenRead();
  // Attaching this way only registers the renderer, so `info()` stays null until the draw below
  // reads a frame.
  EXPECT_EQ(working.info(), nullptr);
  w.Draw();
  ASSERT_NE(working.info(), nullptr);
  EXPECT_GT(w.At(5, 5).r, 250);
}

TEST(GpuBadInput, ALostContextIsReplacedAndItsPicturesSentAgain) {
  RenderWorld w;
  engine::LogCapture log;
  engine::ui::Image* image = w.AddImage("Picture", 0, 0, 100, 100, Color::white());
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = SolidTexture(4, 4, {0, 1, 0, 1});
  sprite->rect = {0, 0, 4, 4};
  image->SetSprite(sprite);
  auto* text = w.Place("Label", 120, 100, 200, 60)->gameObject()->AddComponent<engine::ui::Text>();
  text->SetText("lost and found");
  text->SetFontSize(24);
  w.Draw();
  EXPECT_GT(w.At(50, 50).g, 250);
  const int inked = w.InkIn(120, 100, 320, 160);
  // Guards the comparison after the loss, which two empty pictures would also pass.
  ASSERT_GT(inked, 50);
  w.renderer->context()->SimulateLoss();
  // This one draw must notice the loss, make a new context, send the sprite's texture and the
  // glyphs again and still give the whole picture.
  w.Draw();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "The GL context was lost")) << log.Text();
  EXPECT_GT(w.At(50, 50).g, 250);
  EXPECT_EQ(w.InkIn(120, 100, 320, 160), inked);
  // One frame before the loss and one after it: the count carries on across contexts, and the
  // recovery adds no extra frame.
  EXPECT_EQ(w.renderer->framesDrawn(), 2);
}

TEST(GpuBadInput, ScreensOfNoPixelsOrMoreThanTheDriverHoldsDrawNothingAndSaySoOnce) {
  RenderWorld w;
  w.AddImage("Red", 0, 0, 400, 400, {1, 0, 0, 1});
  engine::LogCapture log;
  w.world.SetScreenSize(0, 0);
  w.Draw();
  EXPECT_EQ(w.world.frameBuffer().pixels().size(), 0u);
  // One pixel past the driver's limit in width alone; a height of 1 keeps the frame small.
  const int tooWide = w.renderer->info()->maxRenderbufferSide + 1;
  w.world.SetScreenSize(tooWide, 1);
  w.Draw();
  w.Draw();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Frames are not drawn: the screen of " +
                                                   std::to_string(tooWide) + " x 1 pixels"),
            1u)
      << log.Text();
  // Neither the empty screen nor the two refused draws count as frames.
  EXPECT_EQ(w.renderer->framesDrawn(), 0);
  // Back to a size it draws.
  w.world.SetScreenSize(320, 240);
  // A refused size must not switch the renderer off: the next size it can hold is drawn as usual.
  w.Draw();
  EXPECT_GT(w.At(10, 10).r, 250);
}

}  // namespace
}  // namespace quill::render
