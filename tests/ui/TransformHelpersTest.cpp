// GameUtils' transform and tween helpers and LuaExtensions, called as scripts call them.
#include "UiHost.h"
#include "engine/components/BoxCollider.h"
#include "engine/components/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/WindowMgr.h"

namespace quill::testing {
namespace {

using engine::GameObject;

// Every test starts with two objects that scripts find by name: "Label", a 200 x 40 text on the
// window layer, and "Plain", which has no rectangle and so exercises the paths for objects outside
// the UI.
class TransformHelpersTest : public UiHost {
 protected:
  TransformHelpersTest() {
    GameObject* layer = GameObject::Find("Canvas/Main/WindowUI");
    GameObject* label = GameObject::Create("Label", layer);
    label->AddComponent<engine::ui::RectTransform>()->SetSizeDelta({200, 40});
    label->AddComponent<engine::ui::Text>();
    GameObject::Create("Plain");
  }
};

TEST_F(TransformHelpersTest, SettersSkipNaNAndObjectsWithoutRectangles) {
  // 0/0 is NaN in Lua, so x keeps its 0 while y and z are set. The two anchored setters differ on
  // an object without a rectangle: the LuaExtensions one does nothing, while the GameUtils one
  // raises an error, which pcall turns into false and a message.
  EXPECT_EQ(Lua(R"(
    local plain = GameObject.Find("Plain")
    LuaExtensions.SetPos(plain, 0/0, 2, 3)
    LuaExtensions.SetAnchPos(plain, 5, 5)     -- no rectangle: nothing
    local x, y, z = GameUtils.GetLocalPosition(plain)
    local ok, err = pcall(GameUtils.SetAnchoredPosition, plain, 1, 1)
    return x .. "," .. y .. "," .. z .. " " .. tostring(ok) .. " " .. tostring(err):match("no UI rectangle"))"),
            "0,2,3 false no UI rectangle");
  // The NaN rule holds for each coordinate by itself here too: x stays 0 and y becomes 7.
  EXPECT_EQ(Lua(R"(
    local label = GameObject.Find("Label")
    LuaExtensions.SetAnchPos(label, 0/0, 7)
    LuaExtensions.SetSize(label, 300, 50)
    local rect = label:GetComponent("RectTransform")
    return rect.anchoredPosition.x .. "," .. rect.anchoredPosition.y .. " " .. rect.sizeDelta.x)"),
            "0,7 300");
}

TEST_F(TransformHelpersTest, DoNumberCountsUpToTheEndAndCopiesGetUnitScale) {
  // Linear easing makes half the time half the count. The template is scaled to 2 before it is
  // copied, so a copy that merely inherited the scale would be caught.
  Lua(R"(
    local label = GameObject.Find("Label"):GetComponent("Text")
    Counter = GameUtils.DoNumber(label, 0, 100, 1)
    Counter:SetEase("Linear")
    local tpl = GameObject.Find("Plain")
    GameUtils.SetLocalScale(tpl, 2, 2, 2)
    Copy = GameUtils.CopyUITemplate(tpl, GameObject.Find("Label"))
  )");
  // 15 frames at 30 a second are 0.5 s of the 1 s count.
  Step(15);
  int half = std::stoi(Lua("return GameObject.Find('Label'):GetComponent('Text').text"));
  EXPECT_NEAR(half, 50, 2);
  // 35 frames in all run past the end, and the number must stop at exactly 100.
  Step(20);
  EXPECT_EQ(Lua("return GameObject.Find('Label'):GetComponent('Text').text"), "100");
  // The three scale values are joined without separators, so "111" means 1, 1, 1.
  EXPECT_EQ(Lua("local x, y, z = GameUtils.GetLocalScale(Copy) return x .. y .. z"), "111");
}

// The handle a tween helper returns: ease, loops, delay, an id, completion; paused, played
// and killed by its id from the Tween class.
TEST_F(TransformHelpersTest, ScriptsDriveTweenHandlesAndReachThemById) {
  // The setters return the handle, so they chain. PauseById returns how many tweens it reached,
  // and pausing in the same script stops the count before its first frame.
  Lua(R"(
    local label = GameObject.Find("Label"):GetComponent("Text")
    Completed = 0
    GameUtils.DoNumber(label, 0, 10, 0.5):SetEase("OutQuad"):SetLoops(2):SetDelay(0.2)
      :SetId("score"):OnComplete(function() Completed = Completed + 1 end)
    Paused = Tween.PauseById("score")
  )");
  EXPECT_EQ(Lua("return Paused"), "1");
  Step(60);
  // Two seconds have passed, yet the label is still empty: a paused tween does not even write its
  // start value.
  EXPECT_EQ(Lua("return GameObject.Find('Label'):GetComponent('Text').text"), "");
  EXPECT_EQ(Lua("return Tween.PlayById('score')"), "1");
  // Six frames are the 0.2 s delay. The frames spent paused must not have used any of it up.
  Step(6);  // within the delay
  EXPECT_EQ(Lua("return Completed"), "0");
  // Delay and two loops take 0.2 + 2 × 0.5 = 1.2 s, or 36 frames, and 66 have now run. OnComplete
  // fires once for the whole tween, not once per loop.
  Step(60);  // two runs of half a second after the delay
  EXPECT_EQ(Lua("return Completed"), "1");
  EXPECT_EQ(Lua("return GameObject.Find('Label'):GetComponent('Text').text"), "10");
  Lua(R"(Endless = GameUtils.DoNumber(GameObject.Find("Label"):GetComponent("Text"), 0, 5, 1)
         :SetLoops(-1):SetId("spin"))");
  // The second argument asks for completion before the kill, which ends even an endless tween as
  // complete. The id is released with it, so the next kill finds nothing and returns 0.
  EXPECT_EQ(Lua("return Tween.KillById('spin', true)"), "1");
  EXPECT_EQ(Lua("return tostring(Endless.isComplete)"), "true");
  EXPECT_EQ(Lua("return Tween.KillById('spin')"), "0");
}

TEST_F(TransformHelpersTest, DelayedCallsUseRealTimeAndTouchOverUiFollowsThePointer) {
  // With timeScale at 0 game time stands still, so the call can only fire if its delay runs on
  // real time.
  Lua("Time.timeScale = 0 GameUtils.DelayedCall(0.5, function() Fired = true end)");
  // 16 frames are 0.53 s, just over the delay.
  Step(16);
  EXPECT_EQ(Lua("return tostring(Fired)"), "true");
  EXPECT_EQ(Lua("return tostring(GameUtils.IsInputTouchOverUI())"), "false");
  // The image gives the label a surface the pointer can hit. It covers the screen centre, and (10,
  // 10) lies well outside it.
  GameObject::Find("Label")->AddComponent<engine::ui::Image>();
  events().PointerMove({640, 360});
  EXPECT_EQ(Lua("return tostring(GameUtils.IsInputTouchOverUI())"), "true");
  events().PointerMove({10, 10});
  EXPECT_EQ(Lua("return tostring(GameUtils.IsInputTouchOverUI())"), "false");
}

TEST_F(TransformHelpersTest, RotationsCollidersAndLayers) {
  GameObject* plain = GameObject::Find("Plain");
  plain->AddComponent<engine::BoxCollider>()->size = {1, 2, 3};
  GameObject* child = GameObject::Create("Child", plain);
  // The look direction alone would give angles 0, 0, 270. Each -1 keeps the computed angle, and
  // the 30 replaces the one about y. Rounding absorbs float noise before the values are printed as
  // integers.
  EXPECT_EQ(Lua(R"(
    local go = GameObject.Find("Plain")
    GameUtils.SetLocalPosition(go, 0, 0, 0)
    GameUtils.SetRotation(go, 0, 0, -10, -1, 30, -1)   -- faces +z, away from the point
    local x, y, z = GameUtils.GetEulerAngle(go)
    GameUtils.SetBoxColliderSize(go, 2)
    GameUtils.SetBoxColliderSize(go, 2)
    GameUtils.SetLayer(go, "UI", true)
    local ok, err = pcall(GameUtils.SetLayer, go, "NoSuchLayer", false)
    local function round(v) return math.floor(v + 0.5) end
    return string.format("%d %d %d %s %s", round(x), round(y), round(z), tostring(ok),
      tostring(err):match("layer %-1") or tostring(err)))"),
            "0 30 270 false layer -1");  // up towards world right: rolled a quarter turn
  // The size is multiplied and not set, so two calls with 2 give a factor of 4: (1, 2, 3) becomes
  // (4, 8, 12).
  EXPECT_EQ(plain->GetComponent<engine::BoxCollider>()->size, engine::Vector3(4, 8, 12));
  // The unknown layer name raised an error and left the layer as it was. The child has layer 5 too
  // because the first call asked for children to be included.
  EXPECT_EQ(plain->layer(), 5);
  EXPECT_EQ(child->layer(), 5);
  // The child's parent is already rotated, so the check on its world up axis shows that the
  // direction is taken in world space.
  Lua(R"(GameUtils.SetTransformUp(GameObject.Find("Child"), Vector3.New(1, 0, 0)))");
  engine::Vector3 up = child->transform()->up();
  EXPECT_NEAR(up.x, 1, 1e-4f);
}

// The screen is 1280 x 720 and the canvas scale 1, so canvas units are screen pixels.
TEST_F(TransformHelpersTest, World2UILocalPositionProjectsThroughTheCameras) {
  GameObject* eye = GameObject::Create("World Camera");
  eye->transform()->SetPosition({0, 0, -10});
  // At depth 10 the half height is 10 units for 360 pixels, so one unit is 36 pixels; at depth 20
  // it is 18.
  eye->AddComponent<engine::Camera>()->SetFieldOfView(90);  // half height = distance
  // A spot on the canvas with its pivot at screen pixel (200, 100).
  auto* spot = GameObject::Create("Spot", GameObject::Find("Canvas/Main/WindowUI"))
                   ->AddComponent<engine::ui::RectTransform>();
  // Anchors and pivot at zero make the anchored position count from the lower left corner, so
  // results for this spot are screen pixels minus (200, 100).
  spot->SetAnchorMin({0, 0});
  spot->SetAnchorMax({0, 0});
  spot->SetPivot({0, 0});
  spot->SetAnchoredPosition({200, 100});
  // A rectangle placed in the world, outside every canvas, seen through the UI camera: an
  // orthographic one whose view maps screen pixels to world units around the origin.
  GameObject* uiEye = GameObject::Create("UI Camera");
  uiEye->transform()->SetPosition({0, 0, -10});
  auto* uiCamera = uiEye->AddComponent<engine::Camera>();
  uiCamera->SetOrthographic(true);
  // The orthographic size is half the view's height. 360 is half of 720, so one world unit is one
  // pixel and the screen centre is world (0, 0).
  uiCamera->SetOrthographicSize(360);
  ui::WindowMgr::Instance().UICamera = uiCamera;
  GameObject* board = GameObject::Create("Board");
  board->AddComponent<engine::ui::RectTransform>();
  board->transform()->SetPosition({100, 50, 5});
  // The world origin lands on pixel (640, 360), which less (200, 100) is 440,260. Five units up at
  // depth 10 add 180 pixels, hence 440,440. For the board, ten units right is pixel 1000, world x
  // 360, and less its own x of 100 that is 260.
  struct Case {
    const char* rect;
    const char* world;
    const char* expected;
  } cases[] = {
      {"Spot", "0, 0, 0", "440,260"},   // the screen centre
      {"Spot", "0, 5, 0", "440,440"},   // the top edge of the view
      {"Spot", "5, 0, 10", "530,260"},  // depth 20: 5 units are 90 px
      {"Board", "0, 0, 0", "-100,-50"},
      {"Board", "10, 0, 0", "260,-50"},  // screen x 1000 is world x 360
  };
  for (const Case& c : cases) {
    // %g prints six significant digits, which hides small float errors and lets the results be
    // compared as text.
    EXPECT_EQ(Lua(std::string("local cam = GameObject.Find('World Camera'):GetComponent('Camera') "
                              "local rect = GameObject.Find('") +
                  c.rect +
                  "'):GetComponent('RectTransform') "
                  "local p = GameUtils.World2UILocalPosition(cam, rect, Vector3.New(" +
                  c.world + ")) return string.format('%g,%g', p.x, p.y)"),
              c.expected)
        << c.rect << " " << c.world;
  }
  // A board seen edge-on: the UI camera's rays never meet its plane.
  board->transform()->SetEulerAngles({0, 90, 0});
  // Turned a quarter about y, the board's plane runs parallel to the camera's view direction. With
  // no point to return, the helper gives zero and raises no error.
  EXPECT_EQ(Lua("local p = GameUtils.World2UILocalPosition("
                "GameObject.Find('World Camera'):GetComponent('Camera'), "
                "GameObject.Find('Board'):GetComponent('RectTransform'), Vector3.New(1, 2, 3)) "
                "return p.x .. ',' .. p.y"),
            "0,0");
  // A missing camera, unlike a missed plane, is an error the script can catch.
  EXPECT_EQ(Lua("local ok, err = pcall(GameUtils.World2UILocalPosition, nil, "
                "GameObject.Find('Board'):GetComponent('RectTransform'), Vector3.New()) "
                "return tostring(ok) .. ' ' .. tostring(err):match('no camera')"),
            "false no camera");
}

TEST_F(TransformHelpersTest, TheWindowManagerTakesTheScenesMainCamera) {
  // Created first and never marked as main, so a manager that simply took the first camera it
  // found would fail here.
  GameObject::Create("Spare Camera")->AddComponent<engine::Camera>();
  auto* camera = GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
  camera->SetMain(true);
  // Nothing has assigned UICamera in this test, so the value comes from the scene's main camera.
  EXPECT_EQ(ui::WindowMgr::Instance().UICamera.Get(), camera);
  EXPECT_EQ(Lua("return tostring(WindowMgr.Instance.UICamera == Camera.main)"), "true");
  // A camera assigned by a script takes precedence over the main one. The field of view of 30, set
  // on the spare alone, shows which camera is read back.
  EXPECT_EQ(Lua("local spare = GameObject.Find('Spare Camera'):GetComponent('Camera') "
                "spare.fieldOfView = 30 WindowMgr.Instance.UICamera = spare "
                "return WindowMgr.Instance.UICamera.fieldOfView"),
            "30");
  EXPECT_NE(ui::WindowMgr::Instance().UICamera.Get(), camera);
}

}  // namespace
}  // namespace quill::testing
