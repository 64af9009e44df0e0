// The window manager: GUIDs, reuse, bulk closes, the screen-ratio adaptation, bad templates.
#include <limits>

#include "UiHost.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasScaler.h"
#include "ui/ScreenRatioInfo.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

class WindowMgrTest : public UiHost {
 protected:
  ui::WindowMgr& windows() { return ui::WindowMgr::Instance(); }
};

// Passing false asks for a fresh copy each time, so the same template yields two windows with two
// GUIDs.
TEST_F(WindowMgrTest, GuidsStartAtOneAndSkipTheLargestValue) {
  WriteWindow("A");
  EXPECT_EQ(windows().CreateUIByName("A", false)->GUID, 1);
  EXPECT_EQ(windows().CreateUIByName("A", false)->GUID, 2);
  // Starting from max - 2, the next GUID is max - 1. The one after would be max, which is skipped:
  // the counter goes to 0 and then on to 1, so it does not overflow.
  windows().SetLastGUID(std::numeric_limits<std::int64_t>::max() - 2);
  EXPECT_EQ(windows().GetNextGUID(), std::numeric_limits<std::int64_t>::max() - 1);
  EXPECT_EQ(windows().GetNextGUID(), 0);
  EXPECT_EQ(windows().GetNextGUID(), 1);
}

// By default an existing window of that name is shown again instead of being copied. That the GUID
// counter stays at 1 and opened holds one entry proves that nothing was created or announced the
// second time.
TEST_F(WindowMgrTest, OnlyOneReusesAHiddenWindowWithoutASecondOpen) {
  WriteWindow("A");
  ui::UIWindowBehaviour* first = windows().CreateUIByName("A");
  first->gameObject()->SetActive(false);
  ui::UIWindowBehaviour* again = windows().CreateUIByName("A");
  EXPECT_EQ(again, first);
  EXPECT_TRUE(first->gameObject()->activeSelf());
  EXPECT_EQ(opened, std::vector<std::string>{"UI/A"});
  EXPECT_EQ(windows().lastGUID(), 1);
  // The copy sits in its layer, filling it.
  EXPECT_EQ(first->gameObject()->parent()->name(), "WindowUI");
  EXPECT_TRUE(Logged(LogLevel::Info, "Window opened: UI/A (GUID 1)"));
}

TEST_F(WindowMgrTest, CloseAllSparesBannersUnlessAskedAndNeverClosesTipsOrLoading) {
  // One window per layer, so the digit in a name is its layer: CloseAll takes 0 to 2, takes 3
  // (banners) only when asked, and leaves 4 (tips) and 5 (loading).
  for (int layer = 0; layer < 6; ++layer) WriteWindow("L" + std::to_string(layer), layer);
  auto openAll = [&] {
    for (int layer = 0; layer < 6; ++layer) windows().CreateUIByName("L" + std::to_string(layer));
  };
  openAll();
  windows().CloseAll();
  EXPECT_EQ(closed, (std::vector<std::string>{"UI/L0", "UI/L1", "UI/L2"}));
  // The closed events have already fired inside CloseAll; the open count is read only after a
  // frame. L3, L4 and L5 remain, hence 3.
  Step();
  EXPECT_EQ(windows().openCount(), 3u);
  closed.clear();
  // L3 to L5 are reused and keep GUIDs 4 to 6 from the first round, while the new L0 to L2 get 7
  // to 9.
  openAll();
  windows().CloseAll(true);
  // The banner kept open from before has the oldest GUID, so it closes first.
  EXPECT_EQ(closed, (std::vector<std::string>{"UI/L3", "UI/L0", "UI/L1", "UI/L2"}));
  closed.clear();
  // Closing by layer reaches a layer that CloseAll spares.
  windows().CloseByType(5);
  EXPECT_EQ(closed, std::vector<std::string>{"UI/L5"});
  Step();
  EXPECT_EQ(windows().openCount(), 1u);  // the tip
  EXPECT_NE(windows().GetUIByName("L4"), nullptr);
}

TEST_F(WindowMgrTest, CloseIsOnceAndAClickOnAClosedWindowDoesNothing) {
  WriteWindow("A");
  ui::UIWindowBehaviour* w = windows().CreateUIByName("A");
  std::int64_t guid = w->GUID;
  windows().Close(guid);
  // The repeat comes in the same frame as the first close, and 999 was never handed out. Neither
  // may raise an event, so closed holds one entry.
  windows().Close(guid);
  windows().Close(999);
  EXPECT_EQ(closed.size(), 1u);
  Step();
  EXPECT_EQ(windows().GetUIByGUID(guid), nullptr);
  ClickCentre();  // nothing under the pointer any more, nothing to crash on
  EXPECT_TRUE(Logged(LogLevel::Info, "Window closed: UI/A (GUID 1)"));
}

// The offset is in screen pixels and the inset in canvas units: inset = offsetPx * scale, so 60 px
// at 0.6667 gives 40. The scale is canvas size divided by screen size.
struct RatioCase {
  int width, height;
  float offsetPx;
  bool matchWidth;
  float canvasWidth, canvasHeight, scale, inset;
};

// A screen of 16:9 or narrower matches the width: 1024 x 768 scales by 1280 / 1024 = 1.25, giving
// a height of 960. A wider one matches the height: 2340 x 1080 scales by 720 / 1080 = 0.6667,
// giving a width of 1560.
TEST_F(WindowMgrTest, ScreenRatioAdaptation) {
  const RatioCase cases[] = {
      {1920, 1080, 0, true, 1280, 720, 0.6667f, 0},
      {2340, 1080, 60, false, 1560, 720, 0.6667f, 40},
      {2340, 1080, 0, false, 1560, 720, 0.6667f, 0},
      {1024, 768, 0, true, 1280, 960, 1.25f, 0},
  };
  for (const RatioCase& c : cases) {
    world->SetScreenSize(c.width, c.height);
    ui::ScreenRatioInfo::Instance().ScreenPxOffset = c.offsetPx;
    // Passing true forces a new calculation; without it the figures of the previous case would
    // stand.
    windows().SetScreenRatio(true);
    const ui::ScreenRatioInfo& info = ui::ScreenRatioInfo::Instance();
    EXPECT_EQ(info.CanvasMatchWidth, c.matchWidth) << c.width;
    EXPECT_NEAR(info.CanvasRealWidth, c.canvasWidth, 0.01f) << c.width;
    EXPECT_NEAR(info.CanvasRealHeight, c.canvasHeight, 0.01f) << c.width;
    EXPECT_NEAR(info.CanvasScaleToScreen, c.scale, 1e-4f) << c.width;
    auto* scaler = windows().CanvasTrans->gameObject()->GetComponent<engine::ui::CanvasScaler>();
    EXPECT_EQ(scaler->matchWidthOrHeight(), c.matchWidth ? 0.0f : 1.0f);
    if (!c.matchWidth) {
      EXPECT_NEAR(windows().UIMain->offsetMin().x, c.inset, 0.01f);
      EXPECT_NEAR(windows().UIMain->offsetMax().x, -c.inset, 0.01f);
    }
  }
  // Without reset, a second call changes nothing.
  ui::ScreenRatioInfo::Instance().ScreenPxOffset = 300;
  world->SetScreenSize(2340, 1080);
  // A recalculation would turn the 300 px into an inset of 300 * 0.6667 = 200, so an inset still
  // at 0 shows that the call did nothing.
  windows().SetScreenRatio();
  EXPECT_NEAR(windows().UIMain->offsetMin().x, 0, 0.01f);
}

TEST_F(WindowMgrTest, BadTemplatesGiveClearErrorsAndRegisterNothing) {
  WriteWindow("Far", 9);
  EXPECT_THROW(windows().CreateUIByName("Far"), std::runtime_error);
  EXPECT_TRUE(Logged(LogLevel::Error, "names layer 9, which is none of the six layers"));
  EXPECT_THROW(windows().CreateUIByName("Missing"), std::runtime_error);
  EXPECT_EQ(windows().openCount(), 0u);
  // A failed creation must not use up a GUID, and a copy made before the layer was rejected must
  // not stay in the scene.
  EXPECT_EQ(windows().lastGUID(), 0);
  EXPECT_EQ(engine::GameObject::Find("Far(Clone)"), nullptr);
  // A template without a window component gets one, without a script.
  WriteTemplate("Bare", R"({"name": "Bare", "components": [{"type": "RectTransform"}]})");
  ui::UIWindowBehaviour* bare = windows().CreateUIByName("Bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->UITable.Valid());
  // With no component in the template to name a layer, the window falls back to layer 1.
  EXPECT_EQ(bare->UIType, 1);
}

TEST_F(WindowMgrTest, WithoutAUiRootTheManagerCannotBeMade) {
  // The canvas goes before this test first asks for the manager, and goes immediately, so the
  // lookup of the UI root finds nothing.
  engine::DestroyImmediate(engine::GameObject::Find("Canvas"));
  EXPECT_THROW(ui::WindowMgr::Instance(), std::runtime_error);
  EXPECT_TRUE(Logged(LogLevel::Error, "UIRoot not found"));
  EXPECT_THROW(ui::WindowMgr::Instance(), std::runtime_error);  // tried again, not stuck
}

}  // namespace
}  // namespace quill::testing
