// The analytics SDK starts once per client, with the first channel.
#include <gtest/gtest.h>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "host/Settings.h"
#include "platform/AnalyticsStandIn.h"
#include "platform/SDKMgr.h"

namespace quill::platform {
namespace {

// Has the form IsWellFormedKey accepts: 32 characters, digits and uppercase A to F.
constexpr const char* kKey = "0123456789ABCDEF0123456789ABCDEF";

TEST(SDKMgr, StartsOnceWithTheFirstChannelAndKeepsTheLastProfile) {
  engine::World world;
  // The raw string stops right after the opening quote of the value; the key and the closing quote
  // and braces are appended to it.
  host::Settings::Instance().LoadText(std::string(R"({"analytics": {"appKey": ")") + kKey + "\"}}",
                                      "test");
  engine::LogCapture log;
  SDKMgr* sdk = SDKMgr::Instance();
  EXPECT_FALSE(sdk->isInitAnalyticsSDK());
  sdk->InitAnalyticsSDK("player-1", "huawei");
  // The second call updates the profile and nothing else: the account becomes player-2 and a
  // second profile line is logged, but the channel stays huawei and there is still one start line.
  sdk->InitAnalyticsSDK("player-2", "xiaomi");

  EXPECT_TRUE(sdk->isInitAnalyticsSDK());
  EXPECT_EQ(AnalyticsStandIn::Instance().channel(), "huawei");
  EXPECT_EQ(sdk->profile().accountId, "player-2");
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Analytics started"), 1u) << log.Text();
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Analytics profile"), 2u);
  EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "application key"));
  EXPECT_EQ(log.Text().find(kKey), std::string::npos) << "the key is never logged";
  EXPECT_EQ(sdk->gameObject()->name(), "SDKMgr");
}

TEST(SDKMgr, ARecreatedManagerDoesNotStartTheSdkAgain) {
  engine::World world;
  engine::LogCapture log;
  SDKMgr::Instance()->InitAnalyticsSDK("p", "first");
  // Instance() makes a new manager after this. The channel must still be "first", so the fact that
  // the SDK has started has to outlive the SDKMgr component.
  engine::DestroyImmediate(SDKMgr::Instance()->gameObject());
  SDKMgr::Instance()->InitAnalyticsSDK("p", "second");
  EXPECT_EQ(AnalyticsStandIn::Instance().channel(), "first");
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Analytics started"), 1u) << log.Text();
}

TEST(SDKMgr, AMalformedKeyIsReportedWithoutItsValue) {
  engine::World world;
  host::Settings::Instance().LoadText(R"({"analytics": {"appKey": "secret-but-short"}})", "test");
  engine::LogCapture log;
  SDKMgr::Instance()->InitAnalyticsSDK("p", "c");
  // The configured key breaks both rules, with 16 characters and with lowercase letters and
  // hyphens. The warning names the rule, and the next check makes sure it does not quote the
  // value.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not 32 uppercase hexadecimal"))
      << log.Text();
  EXPECT_EQ(log.Text().find("secret-but-short"), std::string::npos);
  EXPECT_TRUE(AnalyticsStandIn::IsWellFormedKey(kKey));
  // The right length and valid hexadecimal digits, so it is the case alone that gets this one
  // refused.
  EXPECT_FALSE(AnalyticsStandIn::IsWellFormedKey("0123456789abcdef0123456789abcdef"));
}

}  // namespace
}  // namespace quill::platform
