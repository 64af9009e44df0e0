// The host's message windows through their real templates and real clicks.
#include "UiHost.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "ui/UIMessageBox.h"
#include "ui/UISimpleMsg.h"
#include "ui/UIWorldBannerMsg.h"
#include "ui/WindowMgr.h"

namespace quill::testing {
namespace {

// Screen points of the box's parts on the 1280 x 720 screen.
constexpr engine::Vector2 kSure{520, 240};
// The two buttons lie 120 pixels either side of the screen's middle, x = 640.
constexpr engine::Vector2 kCancel{760, 240};
constexpr engine::Vector2 kToggle{640, 300};

class MessageWindowsTest : public UiHost {
 protected:
  // Runs before each test body, so Show finds the host's templates already in use.
  MessageWindowsTest() { UseHostTemplates(); }
  // The scale-in takes 0.3 s: nine frames of 1/30 s and one more.
  void Settle() { Step(10); }
};

TEST_F(MessageWindowsTest, OnlyAMessageShowsTheDefaultTitleAndConfirmCloses) {
  // An empty title falls back to the default one, and a missing cancel or toggle callback hides
  // the matching control.
  ui::UIMessageBox* box = ui::UIMessageBox::Show("网络连接失败", "", {}, {}, {});
  Settle();
  EXPECT_EQ(box->Title->text(), "提示");
  EXPECT_EQ(box->Context->text(), "网络连接失败");
  EXPECT_FALSE(box->CancelButton->gameObject()->activeSelf());
  EXPECT_FALSE(box->Toggle_NotShow->gameObject()->activeSelf());
  events().Click(kSure);
  EXPECT_TRUE(box->closing());
  // The window counts as closed only after its scale-out: not yet after 5 frames (0.17 s), but by
  // 11 frames (0.37 s).
  Step(5);
  EXPECT_EQ(closed.size(), 0u);  // still scaling out
  Step(6);
  EXPECT_EQ(closed, std::vector<std::string>{"UI/UIMessageBox"});
}

TEST_F(MessageWindowsTest, CancelCallsOnlyTheCancelCallbackAndSecondClicksAreIgnored) {
  int sure = 0, cancel = 0;
  ui::UIMessageBox* box = ui::UIMessageBox::Show(
      "确定要退出吗？", "退出", [&] { ++sure; }, [&] { ++cancel; }, {});
  Settle();
  EXPECT_EQ(box->Title->text(), "退出");
  EXPECT_TRUE(box->CancelButton->gameObject()->activeSelf());
  events().Click(kCancel);
  // No frame is stepped between the clicks, so the box is still on screen and closing. It has to
  // ignore both the repeat and the other button.
  events().Click(kCancel);
  events().Click(kSure);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(sure, 0);
}

TEST_F(MessageWindowsTest, TheToggleReportsEachChangeAndConfirmTwiceCallsOnce) {
  std::vector<bool> states;
  int sure = 0;
  ui::UIMessageBox* box = ui::UIMessageBox::Show(
      "今日不再提示", ui::UIMessageBox::kDefaultTitle, [&] { ++sure; }, {},
      [&](bool on) { states.push_back(on); });
  Settle();
  ASSERT_TRUE(box->Toggle_NotShow->gameObject()->activeSelf());
  // The toggle starts off, so two clicks report true and then false. Confirming adds no further
  // report.
  events().Click(kToggle);
  events().Click(kToggle);
  events().Click(kSure);
  events().Click(kSure);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_EQ(sure, 1);
}

TEST_F(MessageWindowsTest, EveryShowOpensAnotherBoxOnTop) {
  int first = 0, second = 0;
  ui::UIMessageBox::Show("one", "", [&] { ++first; }, {}, {});
  ui::UIMessageBox::Show("two", "", [&] { ++second; }, {}, {});
  Settle();
  // Both boxes have their button at the same screen point, so the click shows which one is on top.
  events().Click(kSure);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  // Lets the second box finish scaling out; after that the same point reaches the first.
  Step(11);
  events().Click(kSure);
  EXPECT_EQ(first, 1);
}

TEST_F(MessageWindowsTest, TwoNoticesAtOnceEachCloseAfterTwoSeconds) {
  ui::UISimpleMsg* a = ui::UISimpleMsg::Show("金币不足");
  ui::UISimpleMsg* b = ui::UISimpleMsg::Show("已复制");
  EXPECT_EQ(a->TextMsgShow->text(), "金币不足");
  EXPECT_NE(a, b);
  // 31 frames are 1.03 s of the 2 s. Out-quad then gives 1 - (29/60)² = 0.77, or about 77 of a
  // 100-unit rise, inside the tolerance of 5.
  Step(31);
  EXPECT_NEAR(a->MainPanel->localPosition().y, 75, 5);  // halfway in time, out-quad eased
  EXPECT_TRUE(closed.empty());
  // 62 frames in all, 2.07 s, just past the end for both notices.
  Step(31);
  EXPECT_EQ(closed.size(), 2u);
}

TEST_F(MessageWindowsTest, BannerScrollsQueuedMessagesInOrderAndHides) {
  ui::UIWorldBannerMsg::AddMsg("first");
  ui::UIWorldBannerMsg::AddMsg("second");
  ui::UIWorldBannerMsg::AddMsg("third");
  ui::BannerState& state = ui::BannerState::Instance();
  engine::ui::Text* label = state.m_TxtMsg.Get();
  ASSERT_NE(label, nullptr);
  // Starts with the text already showing, since the loop below records only changes.
  std::vector<std::string> shown{label->text()};
  // The bound is 1800 frames, a minute of game time, so a banner that never stops fails the test
  // instead of hanging it.
  for (int frame = 0; frame < 30 * 60 && state.isScrolling; ++frame) {
    Step();
    if (state.m_TxtMsg && state.m_TxtMsg->text() != shown.back())
      shown.push_back(state.m_TxtMsg->text());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_FALSE(state.isScrolling);
  EXPECT_FALSE(state.m_BannerMsg->gameObject()->activeSelf());
  EXPECT_NE(ui::WindowMgr::Instance().GetUIByName("UIWorldBannerMsg"), nullptr);
  ui::UIWorldBannerMsg::AddMsg("again");
  EXPECT_TRUE(state.m_BannerMsg->gameObject()->activeSelf());
  // The last id is still 1, so the later message reused the hidden window and opened no second
  // one.
  EXPECT_EQ(ui::WindowMgr::Instance().lastGUID(), 1);  // the same banner window
}

TEST_F(MessageWindowsTest, APassLastsWidthPlus450OverTheSpeedAndLoopsRepeat) {
  ui::UIWorldBannerMsg::AddMsg("x");  // starts the banner; its label measures the text
  ui::BannerState& state = ui::BannerState::Instance();
  engine::ui::Text* label = state.m_TxtMsg.Get();
  // Puts the text on the label only to measure it. A width of 350, for example, would give (350 +
  // 450) / 80 = 10 s for one pass.
  label->SetText("一条跑马灯消息");
  float width = label->preferredWidth();
  float seconds = (width + 450) / 80;
  // Finish "x" first.
  while (state.isScrolling) Step();
  // Set after "x" has finished, so that the two passes counted below belong to the next message
  // alone.
  ui::UIWorldBannerMsg::SetBannerMsgLoop(2);
  ui::UIWorldBannerMsg::AddMsg("一条跑马灯消息");
  int frames = 0;
  while (state.isScrolling && frames < 100000) {
    Step();
    ++frames;
  }
  // The tolerance of 0.2 s is six frames, shared by both passes.
  EXPECT_NEAR(frames / 30.0, 2 * seconds, 0.2) << "width " << width;
}

}  // namespace
}  // namespace quill::testing
