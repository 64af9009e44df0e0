// The network wait overlay in a client with the UI root and the host's own templates.
#include "sockets/UINetLoading.h"

#include "../ui/UiHost.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/TCPClientMgr.h"

namespace quill::sockets {
namespace {

class UINetLoadingTest : public testing::UiHost {
 protected:
  UINetLoadingTest() { UseHostTemplates(); }

  static void Dispatch(int cmd) {
    NetPacketCenter::MessageDispatch(std::make_shared<net::PacketInfo>(cmd, 0, std::nullopt, 1));
  }
  static bool Shown() { return UINetLoading::Current() != nullptr; }
  static std::size_t Listeners(int cmd) {
    const auto* list = NetPacketCenter::GetPacketRegister(cmd);
    return list ? list->size() : 0;
  }
  bool AnimationShown() {
    engine::GameObject* panel = UINetLoading::Current()->m_loadingAnim.Get();
    return panel && panel->activeSelf();
  }
};

TEST_F(UINetLoadingTest, AListenedReplyClosesItAndUnregistersEveryId) {
  UINetLoading::StartLoading(10, std::vector<std::int32_t>{2001, 2002});
  Step();
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Listeners(2001), 1u);
  Dispatch(2002);
  Step();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Listeners(2001), 0u);
  EXPECT_EQ(Listeners(2002), 0u);
  EXPECT_EQ(closed, (std::vector<std::string>{"UI/UINetLoading"}));
  Dispatch(2001);  // nothing of the overlay hears it any more
}

TEST_F(UINetLoadingTest, ATimeOutClosesItAndAShortWaitNeverShowsTheAnimation) {
  UINetLoading::StartLoading(3);
  Step();
  EXPECT_FALSE(AnimationShown()) << "hidden for the first half second";
  Step(20);  // 0.7 s
  EXPECT_TRUE(AnimationShown());
  Step(66);  // 2.9 s
  EXPECT_TRUE(Shown());
  Step(4);
  EXPECT_FALSE(Shown());

  UINetLoading::StartLoading(5, std::vector<std::int32_t>{7});
  Step(10);  // a third of a second, then the reply
  Dispatch(7);
  Step(30);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(UINetLoadingTest, ASecondStartKeepsTheWindowAndReplacesIdsAndTimeOut) {
  UINetLoading::StartLoading(5, std::vector<std::int32_t>{7});
  Step(30);  // one second
  UINetLoading* first = UINetLoading::Current();
  UINetLoading::StartLoading(5, std::vector<std::int32_t>{8});
  EXPECT_EQ(UINetLoading::Current(), first);
  EXPECT_EQ(Listeners(7), 0u);
  Dispatch(7);
  Step(140);  // 4.67 s after the second call
  EXPECT_TRUE(Shown());
  Step(12);  // 5.07 s
  EXPECT_FALSE(Shown());
  EXPECT_EQ(opened.size(), 1u);
  UINetLoading::EndLoading();  // none shown: nothing happens
}

TEST_F(UINetLoadingTest, EndLoadingAndTheSocketManagersReplyIds) {
  UINetLoading::StartLoading(std::vector<std::int32_t>{9});
  UINetLoading::EndLoading();
  Step();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Listeners(9), 0u);
  // From scripts, as a game opens it; the default StartLoading() waits for command 0.
  Lua("UINetLoading.StartLoading()");
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Listeners(0), 1u);
  Lua("UINetLoading.EndLoading()");
  EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace quill::sockets
