/*
 * Checks when key presses are seen, how key names are read, and how a camera's clip planes behave
 * as its projection changes. The keyboard tests act on the one shared Input and look at it from
 * hooks on the scene's loop. Each Step() runs one frame, so what a hook sees depends on whether
 * the key changed between steps or in an earlier phase of the same frame.
 */
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/components/Camera.h"
#include "engine/input/Input.h"

namespace quill::engine {
namespace {

TEST(Keyboard, DownHeldAndUpFallInTheirFrames) {
  testing::WorldScene scene;
  Input& input = Input::Instance();
  struct Seen {
    bool down, held, up;
  };
  std::vector<Seen> seen;
  scene.world.loop().AddHook(FramePhase::BeforeUpdate, "watch", [&] {
    seen.push_back(
        {input.GetKeyDown(KeyCode::kA), input.GetKey(KeyCode::kA), input.GetKeyUp(KeyCode::kA)});
  });
  input.PressKey(KeyCode::kA);  // between frames: counts for the next one
  scene.world.loop().Step();
  input.PressKey(KeyCode::kA);  // a repeat changes nothing
  scene.world.loop().Step();
  input.ReleaseKey(KeyCode::kA);
  scene.world.loop().Step();
  // A frame without input: the release shows for one frame only, so the last entry must be false
  // throughout.
  scene.world.loop().Step();
  ASSERT_EQ(seen.size(), 4u);
  const Seen expected[] = {
      {true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].down, expected[i].down) << i;
    EXPECT_EQ(seen[i].held, expected[i].held) << i;
    EXPECT_EQ(seen[i].up, expected[i].up) << i;
  }
}

TEST(Keyboard, APressDuringAFrameCountsForThatFrame) {
  testing::WorldScene scene;
  Input& input = Input::Instance();
  bool downLater = false;
  // Runs in every frame and nothing releases the key, so the second frame presses a key that is
  // already held. Down needs a change from up to pressed.
  scene.world.loop().AddHook(FramePhase::FrameStart, "press",
                             [&] { input.PressKey(KeyCode::kSpace); });
  scene.world.loop().AddHook(FramePhase::BeforeLateUpdate, "read",
                             [&] { downLater = input.GetKeyDown(KeyCode::kSpace); });
  scene.world.loop().Step();
  EXPECT_TRUE(downLater);
  scene.world.loop().Step();  // pressed again at this frame's start: still held, not down
  EXPECT_FALSE(downLater);
}

TEST(KeyNames, ReadAsScriptsAndInputFilesWriteThem) {
  struct Case {
    const char* name;
    KeyCode key;
  };
  // Keys that print use their character code, with letters in lower case whichever way the name is
  // written. Function keys run on from F1 at 282, so F12 is 282 + 11 = 293.
  for (const Case& c : std::vector<Case>{{"A", KeyCode::kA},
                                         {"a", KeyCode::kA},
                                         {"z", static_cast<KeyCode>('z')},
                                         {"1", static_cast<KeyCode>('1')},
                                         {"Alpha1", static_cast<KeyCode>('1')},
                                         {"space", KeyCode::kSpace},
                                         {"F12", static_cast<KeyCode>(293)},
                                         {"UpArrow", KeyCode::kUpArrow},
                                         {"LeftShift", KeyCode::kLeftShift},
                                         {"Enter", KeyCode::kReturn}}) {
    EXPECT_EQ(KeyCodes::FromName(c.name), c.key) << c.name;
  }
  // F0 and F13 lie just outside the range of function keys, and "Alpha" lacks its digit.
  for (const char* bad : {"", "AB", "F13", "F0", "Hyper", "Alpha"})
    EXPECT_FALSE(KeyCodes::FromName(bad)) << bad;
  EXPECT_EQ(KeyCodes::Name(KeyCode::kA), "A");
  EXPECT_EQ(KeyCodes::Name(static_cast<KeyCode>(284)), "F3");
}

TEST(OrthographicCamera, TakesClipPlanesFromMinusFifteenToFifteen) {
  testing::WorldScene scene;
  auto* camera = GameObject::Create("cam")->AddComponent<Camera>();
  camera->SetOrthographic(true);
  camera->SetClipPlanes(-15, 15);
  EXPECT_FLOAT_EQ(camera->nearClipPlane(), -15);
  EXPECT_FLOAT_EQ(camera->farClipPlane(), 15);
  // A perspective view cannot start behind the camera; back in orthographic, -15 holds.
  camera->SetOrthographic(false);
  // The planes asked for are kept and only the values in use change, or the -15 could not come
  // back below.
  EXPECT_GT(camera->nearClipPlane(), 0);
  EXPECT_GT(camera->farClipPlane(), camera->nearClipPlane());
  camera->SetOrthographic(true);
  EXPECT_FLOAT_EQ(camera->nearClipPlane(), -15);
  // A ray through the screen starts on the near plane, behind the camera.
  camera->transform()->SetPosition({0, 0, -10});
  // The camera looks along +z from z = -10, so a near plane at -15 starts the ray at -10 - 15 =
  // -25.
  EXPECT_NEAR(camera->ScreenPointToRay({0, 0}).origin.z, -25, 1e-4f);
}

}  // namespace
}  // namespace quill::engine
