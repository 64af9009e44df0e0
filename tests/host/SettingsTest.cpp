/*
 * Checks that overrides given as dotted paths and plain text land on top of settings loaded from
 * JSON, and that each value reads back with the type its text had.
 */
#include "host/Settings.h"

#include <gtest/gtest.h>

#include "engine/runtime/World.h"

namespace quill::host {
namespace {

TEST(Settings, OverridesReadJsonWhenItParsesAndTextOtherwise) {
  engine::World world;
  Settings& settings = Settings::Instance();
  settings.LoadText(R"({"ipConfig": {"loginIP": "example.org"}, "flat": 3})", "test");
  settings.Override("ipConfig.loginPort", "40000");
  // An address is not valid JSON, so its text becomes the string; 40000 parses as a number.
  settings.Override("ipConfig.loginIP", "127.0.0.1");
  settings.Override("web.debug", "true");
  settings.Override("flat.inner", "\"quoted\"");  // replaces the number by an object
  EXPECT_EQ(settings.GetInt("ipConfig.loginPort", 0), 40000);
  EXPECT_EQ(settings.GetString("ipConfig.loginIP", ""), "127.0.0.1");
  EXPECT_TRUE(settings.GetBool("web.debug", false));
  EXPECT_EQ(settings.GetString("flat.inner", ""), "quoted");
}

}  // namespace
}  // namespace quill::host
