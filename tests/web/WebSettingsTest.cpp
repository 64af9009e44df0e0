#include "web/WebSettings.h"

#include <gtest/gtest.h>

#include "engine/runtime/World.h"
#include "host/Settings.h"
#include "net/ProtocolHeader.h"

namespace quill::web {
namespace {

using net::HeaderKeys;
using net::ProtocolHeader;

TEST(ProtocolHeaderSettingsTest, DeploymentKeysComeFromTheSettings) {
  engine::World world;
  EXPECT_EQ(WebSettings::Current().headerKeys.key, HeaderKeys::Defaults().key);  // as shipped
  host::Settings::Instance().LoadText(
      R"({"net": {"headerMark": "0a0b0c", "headerKey": "0102030405060708090a0b0c0d0e"}})",
      "test settings");
  const HeaderKeys keys = WebSettings::Current().headerKeys;
  EXPECT_EQ(keys.mark, (std::array<std::uint8_t, 3>{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(keys.key[0], 0x01);
  auto bytes = ProtocolHeader(5, 0, false, keys).Info2Bytes(keys);
  EXPECT_EQ(bytes[8] ^ keys.key[8], 0x0A);
  EXPECT_TRUE(ProtocolHeader().Bytes2Info(bytes, keys));
  EXPECT_FALSE(ProtocolHeader::CheckMark(HeaderKeys::Defaults().mark, keys));
}

}  // namespace
}  // namespace quill::web
