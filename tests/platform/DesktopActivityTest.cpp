// The desktop activity keeps the phone activity's contract: names, signatures, results.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "host/Settings.h"
#include "platform/AndroidClass.h"
#include "platform/DesktopActivity.h"

namespace quill::platform {
namespace {

using K = ActivityResultKind;

// Gives each test a fresh engine world that outlives the activity the test creates as a local.
// Tests use MemoryConfig to stay off the desktop's clipboard, and build the config themselves
// where the choice of clipboard or the settings are what is being tested.
class DesktopActivityTest : public ::testing::Test {
 protected:
  DesktopActivity::Config MemoryConfig() {
    DesktopActivity::Config config;
    config.clipboard = DesktopActivity::ClipboardKind::Memory;
    return config;
  }
  engine::World world_;
};

// Each row gives a method name, arguments of the right types and the expected result kind, and
// Invoke throws if one of them does not fit. The two link rows use schemes that are refused, so
// the test starts no opener program.
TEST_F(DesktopActivityTest, EveryContractMethodIsThereWithItsSignature) {
  DesktopActivity activity(MemoryConfig());
  const std::string s = "text";
  const struct {
    const char* method;
    std::vector<ActivityArgument> arguments;
    K result;
  } contract[] = {
      {"GetOAID", {}, K::String},
      {"GetOperators", {}, K::String},
      {"RequestPermission", {s, s, 1}, K::Int},
      {"CopyTextToClipboard", {s}, K::Void},
      {"GetTextFromClipboard", {}, K::String},
      {"LoadInnerApp", {std::string("ftp://refused.example")}, K::Void},
      {"LoadWebApp", {std::string("mailto:refused@example.com")}, K::Void},
      {"WXLogin", {}, K::Void},
      {"SendWebUrlToWX", {s, s, s, s, 0}, K::Void},
      {"WxPay", {s, s, s, s, s, s}, K::Void},
      {"AilPay", {s}, K::Void},
      {"LoginHW", {s}, K::Void},
      {"StartPay", {s, s, 2, s}, K::Void},
      {"OwnedPurchases", {s}, K::Void},
      {"AddictionPreventionVerification_1", {}, K::Void},
      {"AddictionPreventionVerification_2", {}, K::Void},
      {"AddictionPreventionVerification_3", {}, K::Void},
  };
  for (const auto& c : contract) {
    // A non-fatal check, so one broken signature does not hide the rest of the table.
    EXPECT_NO_THROW(activity.Invoke(c.method, c.arguments, c.result)) << c.method;
  }
  // An accepted call is recorded once, so the 17 rows must leave 17 entries.
  EXPECT_EQ(activity.calls().size(), std::size(contract));
}

// Arguments are matched by type without conversion: the string "1" does not pass for an int, nor 7
// for a string.
TEST_F(DesktopActivityTest, AnythingOffTheContractIsAnError) {
  DesktopActivity activity(MemoryConfig());
  const std::vector<ActivityArgument> one = {std::string("x")};
  const std::vector<ActivityArgument> number = {7};
  const struct {
    const char* method;
    std::vector<ActivityArgument> arguments;
    K result;
  } wrong[] = {
      {"NoSuchMethod", {}, K::Void},
      {"GetOAID", {}, K::Int},          // wrong result type
      {"GetOAID", one, K::String},      // wrong argument count
      {"LoadWebApp", number, K::Void},  // int where a String belongs
      {"RequestPermission", {std::string("p"), std::string("w"), std::string("1")}, K::Int},
      {"getoaid", {}, K::String},  // names are case-sensitive
  };
  for (const auto& c : wrong) {
    try {
      activity.Invoke(c.method, c.arguments, c.result);
      ADD_FAILURE() << c.method << " was accepted";
    } catch (const ActivityCallError& e) {
      // The error must contain the method name, so that a script author can tell which call was
      // wrong.
      EXPECT_NE(std::string(e.what()).find(c.method), std::string::npos) << e.what();
    }
  }
  // Refused calls leave no trace in the record, which therefore holds accepted calls only.
  EXPECT_TRUE(activity.calls().empty());
}

TEST_F(DesktopActivityTest, DeviceAnswersComeFromTheSettings) {
  // The settings are one shared instance, and FromSettings reads from it, so the text has to be
  // loaded before the config is made.
  host::Settings::Instance().LoadText(
      R"({"activity": {"oaid": "A1B2-oaid", "operator": "中国联通", "permissionResult": -1}})",
      "test settings");
  DesktopActivity activity(DesktopActivity::Config::FromSettings());
  EXPECT_EQ(activity.CallString("GetOAID"), "A1B2-oaid");
  EXPECT_EQ(activity.CallString("GetOperators"), "中国联通");
  // The configured -1 replaces the default answer, whatever permission is asked for here.
  EXPECT_EQ(activity.CallInt("RequestPermission", {std::string("CAMERA"), std::string(""), 3}), -1);
}

// MemoryConfig leaves the permission result untouched, so this checks the default of the config
// itself.
TEST_F(DesktopActivityTest, PermissionsAreGrantedByDefault) {
  DesktopActivity activity(MemoryConfig());
  EXPECT_EQ(activity.CallInt("RequestPermission",
                             {std::string("android.permission.CAMERA"), std::string("w"), 9}),
            DesktopActivity::kPermissionGranted);
}

TEST_F(DesktopActivityTest, HeadlessClipboardKeepsTextInMemory) {
  DesktopActivity activity(DesktopActivity::Config{});  // automatic: no SDL video here
  // The automatic choice depends on whether SDL video is running. If an earlier test left it on,
  // this stops the test before it can touch a real clipboard.
  ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
  // An empty clipboard reads as an empty string, not as an error.
  EXPECT_EQ(activity.CallString("GetTextFromClipboard"), "");
  activity.Call("CopyTextToClipboard", {std::string("房间号 1024")});
  EXPECT_EQ(activity.CallString("GetTextFromClipboard"), "房间号 1024");
}

TEST_F(DesktopActivityTest, WindowedClipboardIsTheDesktops) {
  // The dummy driver lets SDL video start without a display. The hint must be set before the
  // subsystem is initialised, because the driver is chosen at that point.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    DesktopActivity activity(DesktopActivity::Config{});
    activity.Call("CopyTextToClipboard", {std::string("复制的文字")});
    // SDL allocates the returned text and the caller must release it with SDL_free.
    char* fromSdl = SDL_GetClipboardText();
    EXPECT_STREQ(fromSdl, "复制的文字");
    SDL_free(fromSdl);
    // The other direction: text placed by another program must be seen, so the activity cannot
    // answer from its own last copy.
    SDL_SetClipboardText("from the desktop");
    EXPECT_EQ(activity.CallString("GetTextFromClipboard"), "from the desktop");
  }
  // Runs after the inner block has destroyed the activity, and undoes the initialisation that the
  // headless test requires to be absent.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(DesktopActivityTest, AndroidClassHandsOutOneActivity) {
  // Both calls must give the same address, so callers share one activity and its state. The class
  // name is checked through the object and through ActivityJavaClass, which have to agree.
  HostActivity& first = AndroidClass::ActivityJavaObject();
  EXPECT_EQ(&first, &AndroidClass::ActivityJavaObject());
  EXPECT_EQ(first.ClassName(), "com.kelvra.tidewell.activity.MainActivity");
  EXPECT_EQ(AndroidClass::ActivityJavaClass(), "com.kelvra.tidewell.activity.MainActivity");
}

TEST_F(DesktopActivityTest, ScenarioStartMessagesArriveNextFrame) {
  test::TempFolder folder;
  DesktopActivity::Config config = MemoryConfig();
  config.scenarioPath = folder.Write("scenario.json", R"({"start": [
      {"object": "NativeMsgListener", "method": "SetIntentParam", "text": "room=12"}]})");
  auto* recorder =
      engine::GameObject::Create("NativeMsgListener")
          ->AddComponent<test::MessageRecorder>(std::vector<std::string>{"SetIntentParam"});
  DesktopActivity activity(config);
  // Start only queues the scenario's start messages; the Step below delivers them. A count of one
  // after two Starts shows that the second queued nothing.
  activity.Start();
  activity.Start();  // once
  EXPECT_TRUE(recorder->received.empty());
  world_.loop().Step();
  ASSERT_EQ(recorder->received.size(), 1u);
  EXPECT_EQ(recorder->received[0].text, "room=12");
}

}  // namespace
}  // namespace quill::platform
