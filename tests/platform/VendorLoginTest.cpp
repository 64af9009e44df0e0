// WeChat and Huawei log-ins end to end: the script's call, the desktop activity's scenario
// answer, the bridge, and the signed web log-in checked by the local operator service.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "WebFixture.h"
#include "engine/scene/GameObject.h"
#include "platform/AndroidClass.h"
#include "platform/DesktopActivity.h"
#include "platform/HWHelper.h"
#include "platform/WXHelper.h"
#include "startup/WebHookSetup.h"

namespace quill::platform {
namespace {

// Runs the helpers against a DesktopActivity that answers from a scenario file and a local
// OperatorService that plays the web side. Log-in answers end up in delivered_, and the calls made
// to the activity can be read through Calls.
class VendorLoginTest : public test::WebFixture {
 protected:
  // The base fixture is set up first, since the settings and the web address below build on its
  // members.
  void SetUp() override {
    WebFixture::SetUp();
    host::Settings::Instance().LoadText(
        R"({"web": {"tokenKeyring": false, "tokenFolder": ")" + tokenDir_.string() +
            R"("}, "wechat": {"openApiUrl": ")" + service_.base() + R"("}})",
        "test");
    DesktopActivity::Config config;
    config.clipboard = DesktopActivity::ClipboardKind::Memory;
    // The command `true` exits successfully without doing anything, so opening a link starts no
    // browser.
    config.linkOpener = "true";
    config.scenarioPath = QUILL_TEST_DATA_DIR "/data/vendor-logins.json";
    auto activity = std::make_unique<DesktopActivity>(config);
    // The pointer is taken before the move, because AndroidClass owns the activity afterwards. The
    // fixture just observes it and must not delete it.
    activity_ = activity.get();
    AndroidClass::InstallActivity(std::move(activity));
    web_->url = service_.base();
  }
  // Method names in call order, so one comparison checks which calls were made, their order and
  // that there were no others.
  std::vector<std::string> Calls() const {
    std::vector<std::string> names;
    for (const auto& c : activity_->calls()) names.push_back(c.method);
    return names;
  }
  // Throws if fewer than i + 1 answers have arrived or the text is not JSON, so wait for the
  // delivery first.
  nlohmann::json Answer(std::size_t i) { return nlohmann::json::parse(delivered_.at(i).text); }

  test::OperatorService service_;
  DesktopActivity* activity_ = nullptr;
};

TEST_F(VendorLoginTest, WeChatLogInUsesTheLastCallsValues) {
  WXHelper* wx = WXHelper::Instance();
  EXPECT_EQ(wx->gameObject()->name(), "WXHelper");
  wx->WXLogin("g1", 31, "c1");
  // No frame runs between the two calls, so the second one's values replace the first's before
  // either answer is handled. Both answers therefore arrive under command 32, and none under 31.
  wx->WXLogin("g2", 32, "c2");
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 2; })) << log_.Text();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(delivered_[i].cmdId, 32);
    EXPECT_EQ(Answer(i)["ret"], 0) << delivered_[i].text;
    EXPECT_EQ(Answer(i)["refresh_token"], "rt-code-7");
  }
}

TEST_F(VendorLoginTest, WeChatFailureAndCancelSendNothing) {
  WXHelper* wx = WXHelper::Instance();
  // A queued answer takes the place of the scenario file's for a WXLogin call: the object, the
  // method and the text to send back. The first log-in fails and the second is cancelled.
  activity_->QueueAnswer("WXLogin", {{"WXHelper", "WXLoginFailed", "-2"}});
  activity_->QueueAnswer("WXLogin", {{"WXHelper", "WXLoginCancel", ""}});
  wx->WXLogin("g", 1, "c");
  wx->WXLogin("g", 1, "c");
  Frames(5);
  EXPECT_TRUE(delivered_.empty());
  // Without this, a request still on its way after five frames would pass for one that was not
  // sent.
  EXPECT_EQ(web_->pendingRequests(), 0);
}

TEST_F(VendorLoginTest, HuaweiLogInThenTheFirstPlayTimeStep) {
  HWHelper* hw = HWHelper::Instance();
  hw->HWLogin("g", 41, "huawei");
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 1; })) << log_.Text();
  EXPECT_EQ(delivered_[0].cmdId, 41);
  EXPECT_EQ(Answer(0)["ret"], 0) << delivered_[0].text;
  // The play time step follows the log-in call; the next test shows that it is left out when the
  // log-in answer is refused.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoginHW", "AddictionPreventionVerification_1"}));
  EXPECT_EQ(std::get<std::string>(activity_->calls()[0].arguments[0]),
            service_.base() + "api/Recharge/HWAPKPay?");
}

TEST_F(VendorLoginTest, ASixFieldAnswerIsRefused) {
  HWHelper* hw = HWHelper::Instance();
  // Six fields where LoginJson needs seven. The log-in stops there: an error is logged, nothing
  // goes to the web service and no play time step follows.
  activity_->QueueAnswer("LoginHW", {{"HWHelper", "LoginSuccess", "1,2,3,4,n,h"}});
  hw->HWLogin("g", 41, "huawei");
  Frames(5);
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoginHW"}));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "seven were expected")) << log_.Text();
}

TEST_F(VendorLoginTest, QuitRunsTheLastPlayTimeStepOnce) {
  // Creates the helper, which has to exist for the quit to reach it. The second dispatch checks
  // that the step is not repeated.
  HWHelper::Instance();
  world_.DispatchApplicationQuit();
  world_.DispatchApplicationQuit();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"AddictionPreventionVerification_3"}));
}

TEST_F(VendorLoginTest, OAuthExchangeAgainstTheOpenPlatform) {
  WXHelper* wx = WXHelper::Instance();
  // The message text is the WeChat code. The local service builds its answers from it, so c9 comes
  // back as openid-c9, at-c9 and so on, which shows that the code went through the whole chain.
  engine::World::Current().PostMessage("WXHelper", "GetAccessToken", "c9");
  // One frame has to be enough: the token and the user data are read right after it, without
  // waiting.
  Frames(1);
  EXPECT_EQ(wx->wxUserData.openID, "openid-c9");
  EXPECT_EQ(wx->wxUserData.access_token, "at-c9");
  EXPECT_EQ(wx->wxUserData.refresh_token, "rt-c9");
  EXPECT_EQ(wx->wxUserData.nickname, "钓鱼人");
  EXPECT_EQ(wx->wxUserData.sex, "1");
  EXPECT_EQ(wx->wxUserData.headimgurl, service_.base() + "heads/red.png");
  EXPECT_EQ(wx->wxUserData.unionid, "union-c9");
  EXPECT_EQ(log_.Text().find("5f3c1a9e7b2d4c6e8a0f1b3d5e7c9a2b"), std::string::npos)
      << "the secret is never logged";
  const auto stats = nlohmann::json::parse(test::Fetch(service_.base() + "test/stats").body);
  // Counted before CheckToken and RefreshToken run, so the figure belongs to the code exchange
  // alone.
  EXPECT_EQ(stats["stats"]["sns.access_token"], 1);
  EXPECT_TRUE(wx->CheckToken());
  wx->RefreshToken();
  EXPECT_EQ(wx->wxUserData.access_token, "at2");
  EXPECT_EQ(wx->wxUserData.openID, "openid-c9") << "kept: the refresh answer's openid is not read";
  EXPECT_THROW(WXHelper::ReqHttps(service_.base() + "no/such/path"), std::runtime_error);
  // A WeChat error answer has "errcode" instead of the keys.
  wx->wxUserData.access_token = "";
  EXPECT_THROW(wx->GetWXUserInfo(), std::runtime_error);
}

TEST_F(VendorLoginTest, ShareCopiesTheImageAndCallsTheActivity) {
  namespace fs = std::filesystem;
  const fs::path package = tokenDir_ / "package";
  const fs::path data = tokenDir_ / "data";
  // Both paths point into the test's temporary folder: the share reads the image from the package
  // and must copy it below the data path.
  world_.application().streamingAssetsPath = package.string();
  world_.application().persistentDataPath = data.string();
  fs::create_directories(package / "Share");
  { std::ofstream(package / "Share" / "128x128.png", std::ios::binary) << "png bytes"; }
  WXHelper::Instance()->SendWebUrlToWX("标题", "正文", 1, "https://h/p?b=1&c=2");
  ASSERT_EQ(Calls(), (std::vector<std::string>{"SendWebUrlToWX"}));
  const auto& args = activity_->calls()[0].arguments;
  const fs::path target = data / "Downloads" / "StreamingAssets" / "Share" / "128x128.png";
  EXPECT_EQ(std::get<std::string>(args[0]), "标题");
  // Normalized because the path may be put together with redundant separators or dots and still
  // name the same file.
  EXPECT_EQ(fs::path(std::get<std::string>(args[2])).lexically_normal(), target);
  // Everything behind the question mark is encoded as one value, so "=" turns into %3D and "&"
  // into %26, while the part before it stays as it is.
  EXPECT_EQ(std::get<std::string>(args[3]), "https://h/p?b%3D1%26c%3D2");
  EXPECT_EQ(std::get<std::int32_t>(args[4]), 1);
  std::ifstream copied(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "png bytes");

  // Without the image the activity is still called.
  fs::remove(package / "Share" / "128x128.png");
  WXHelper::Instance()->SendWebUrlToWX("t", "b", 0, "https://h/p");
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "cannot be read"));
}

TEST_F(VendorLoginTest, ABrowserPayOpensThePageThroughTheActivity) {
  startup::InstallWebHooks();
  // The first three arguments show up in the page address as params=3,1002,2; the fourth, 18, does
  // not appear there. The hooks have to be installed before this call.
  web_->Pay(3, 1002, 2, 18);
  ASSERT_EQ(Calls(), (std::vector<std::string>{"LoadWebApp"}));
  EXPECT_EQ(std::get<std::string>(activity_->calls()[0].arguments[0]),
            service_.base() + "api/Recharge/Pay?params=3,1002,2&applink=" + web_->payReturnLink());
  Frames(3);
  EXPECT_TRUE(delivered_.empty());
  // Waits for the link opener before the fixture is taken down.
  activity_->links().WaitAll();
}

TEST(WXHelperShareLink, OnlyTheQueryIsFormEncoded) {
  EXPECT_EQ(WXHelper::EncodeShareLink("https://h/p?b=1&c=2"), "https://h/p?b%3D1%26c%3D2");
  // A space becomes "+", the Chinese character its three UTF-8 bytes E4 B8 AD, and the second
  // question mark %3F, because the first one alone separates the query.
  EXPECT_EQ(WXHelper::EncodeShareLink("https://h/p?q=a b&x=中?"),
            "https://h/p?q%3Da+b%26x%3D%E4%B8%AD%3F");
  EXPECT_EQ(WXHelper::EncodeShareLink("https://h/p"), "https://h/p");
}

TEST(HWHelperLogin, SevenFieldsBecomeTheJsonInOrder) {
  // Compared as text, so the order of the keys counts as well as the values. All values are
  // strings, the numeric ones too.
  EXPECT_EQ(HWHelper::LoginJson("1,2,3,4,n,h,u"),
            R"({"ts":"1","playerId":"2","playerLevel":"3","playerSSign":"4","nickname":"n",)"
            R"("headimgurl":"h","unionid":"u"})");
  EXPECT_THROW(HWHelper::LoginJson("1,2,3,4,n,h"), std::invalid_argument);
  EXPECT_THROW(HWHelper::LoginJson(""), std::invalid_argument);
}

}  // namespace
}  // namespace quill::platform
