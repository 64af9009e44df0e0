// Device helpers that go through the activity, the machine and the start-up component.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/runtime/World.h"
#include "platform/AndroidClass.h"
#include "platform/DesktopActivity.h"
#include "util/DeviceInfo.h"
#include "util/GameUtilsDevice.h"

namespace quill::util {
namespace {

// sockaddr_storage has room for either family, which lets V4 and V6 results share one list.
// inet_pton stores the bytes in network order, the first octet at the lowest address.
sockaddr_storage V4(const char* text) {
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  v4->sin_family = AF_INET;
  inet_pton(AF_INET, text, &v4->sin_addr);
  return storage;
}

sockaddr_storage V6(const char* text) {
  sockaddr_storage storage{};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  v6->sin6_family = AF_INET6;
  inet_pton(AF_INET6, text, &v6->sin6_addr);
  return storage;
}

TEST(GetIP, LastAddressFirstFourBytesLittleEndian) {
  // The bytes 01 02 03 04 read with the lowest first give 0x04030201. For 2001:db8::1 only the
  // leading 20 01 0D B8 count and give 0xB80D0120.
  EXPECT_EQ(DeviceInfo::LeadingBytesOfLastAddress({V4("1.2.3.4")}), 0x04030201u);
  EXPECT_EQ(DeviceInfo::LeadingBytesOfLastAddress({V4("1.2.3.4"), V4("10.0.0.7")}), 0x0700000Au);
  EXPECT_EQ(DeviceInfo::LeadingBytesOfLastAddress({V4("1.2.3.4"), V6("2001:db8::1")}), 0xB80D0120u);
  // An entry that is neither IPv4 nor IPv6 is passed over, so the address before it counts as the
  // last; alone it is the same error as an empty list.
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  EXPECT_EQ(DeviceInfo::LeadingBytesOfLastAddress({V4("1.2.3.4"), other}), 0x04030201u);
  EXPECT_THROW(DeviceInfo::LeadingBytesOfLastAddress({}), std::runtime_error);
  EXPECT_THROW(DeviceInfo::LeadingBytesOfLastAddress({other}), std::runtime_error);
}

class DeviceHelpers : public ::testing::Test {
 protected:
  platform::DesktopActivity& Install(platform::DesktopActivity::Config config) {
    config.clipboard = platform::DesktopActivity::ClipboardKind::Memory;
    auto activity = std::make_unique<platform::DesktopActivity>(std::move(config));
    platform::DesktopActivity& ref = *activity;
    platform::AndroidClass::InstallActivity(std::move(activity));
    return ref;
  }
  engine::World world_;
};

TEST_F(DeviceHelpers, IdentifiersComeFromTheActivityAndTheStartUpDefault) {
  platform::DesktopActivity::Config config;
  config.oaid = "oaid-1234";
  config.operatorName = "中国移动";
  platform::DesktopActivity& activity = Install(config);
  EXPECT_EQ(GameUtilsDevice::GetOAID(), "oaid-1234");
  EXPECT_EQ(GameUtilsDevice::GetOperators(), "中国移动");
  ASSERT_EQ(activity.calls().size(), 2u);
  EXPECT_EQ(activity.calls()[0].method, "GetOAID");
  // Before any identifier arrived, the machine id is the digest of the start-up default.
  EXPECT_EQ(GameUtilsDevice::GetIMEI(), "EEEEEEEEE");
  EXPECT_EQ(GameUtilsDevice::GetMachineID(), "46b421ba1fc4d1ff123480f5510eb88e");
}

TEST_F(DeviceHelpers, ClipboardAndPermissionsGoThroughTheActivity) {
  Install({});
  GameUtilsDevice::CopyTextToClipboard("邀请码 8848");
  EXPECT_EQ(GameUtilsDevice::GetTextFromClipboard(), "邀请码 8848");
  EXPECT_EQ(
      GameUtilsDevice::RequestPermission("android.permission.READ_PHONE_STATE", "需要权限", 7), 0);
}

TEST_F(DeviceHelpers, MachineFactsAndScriptSlots) {
  world_.application().version = "1.4.2";
  EXPECT_EQ(GameUtilsDevice::GetAppVersion(), "1.4.2");
  const std::string net = GameUtilsDevice::GetNetType();
  EXPECT_TRUE(net == "WIFI" || net == "4G" || net == "UnKnow") << net;
  EXPECT_FALSE(GameUtilsDevice::GetOsVersion().empty());
  EXPECT_FALSE(GameUtilsDevice::GetPhoneModel().empty());

  EXPECT_EQ(GameUtilsDevice::GetChannel(), std::nullopt);
  GameUtilsDevice::SetChannel("huawei");
  EXPECT_EQ(GameUtilsDevice::GetChannel(), std::optional<std::string>("huawei"));

  GameUtilsDevice::SetScreenAutoRotation();
  EXPECT_EQ(world_.screen().orientation, engine::ScreenOrientation::AutoRotation);
}

TEST(DeviceHelpersAcrossWorlds, ChannelIsForgottenWithTheClient) {
  {
    engine::World world;
    GameUtilsDevice::SetChannel("first");
  }
  engine::World world;
  EXPECT_EQ(GameUtilsDevice::GetChannel(), std::nullopt);
}

}  // namespace
}  // namespace quill::util
