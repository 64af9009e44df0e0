// What the game's scripts see of GameUtils: results, errors and the date-time values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "engine/runtime/World.h"
#include "lua/ScriptLoader.h"
#include "lua/State.h"

namespace quill::util {
namespace {

// Runs Lua snippets against the real bindings. The world is declared before the Lua state, so it
// is built first and destroyed last.
class GameUtilsScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    // POSIX zone strings count hours west of Greenwich, so CST-8 is UTC+8. The expected times
    // below depend on it.
    setenv("TZ", "CST-8", 1);
    tzset();
    state_.BindAll({"GameUtilsFormat", "GameUtilsDevice", "AndroidClass", "SDKMgr"});
    state_.Start();
  }
  // Removes TZ rather than putting an earlier value back. The second tzset makes the C library
  // drop the zone set above.
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  // Reads the first result as a string, so a snippet has to return something, and non-string
  // values go through tostring in the script.
  std::string Run(const std::string& code) { return state_.DoString(code)[0].As<std::string>(); }

  engine::World world_;
  lua::State state_{std::make_shared<lua::ScriptLoader>()};
};

TEST_F(GameUtilsScripts, FormattersAnswerScripts) {
  EXPECT_EQ(Run("return GameUtils.ToMoneyString(-123456789)"), "-1,2345,6789");
  EXPECT_EQ(Run("return GameUtils.SwitchScoreString('100,100')"), "壹拾万零壹佰 ");
  EXPECT_EQ(Run("return GameUtils.SubString('中文字', 4)"), "中...");
  EXPECT_EQ(Run("local r, s = GameUtils.RemoveComma('1,2345') return r .. '|' .. s"),
            "12345|12345");
  EXPECT_EQ(Run("return GameUtils.Format('{0}:{1,3}', '[\"a\", 7]')"), "a:  7");
  // The first octet lands in the lowest byte: 1 + 2*256 + 3*65536 + 4*16777216 = 67305985.
  EXPECT_EQ(Run("return tostring(GameUtils.IPToUInt32('1.2.3.4'))"), "67305985");
  // The zero ends the text, so the 65 after it is dropped. With a zero in first place nothing is
  // left, and the next check expects nil instead of an empty string.
  EXPECT_EQ(Run("return GameUtils.CharToString({29609, 23478, 0, 65}) or 'nil'"), "玩家");
  EXPECT_EQ(Run("return tostring(GameUtils.CharToString({0, 65}))"), "nil");
  EXPECT_EQ(Run("return GameUtils.StampToStrings(0)"), "1970-01-01  08:00:00");
  // The stamp is 22:13:20.123 on 14 November in UTC, so eight hours more also moves the day to the
  // 15th.
  EXPECT_EQ(Run("local t = GameUtils.StampToString(1700000000123) "
                "return t.Year .. '-' .. t.Month .. '-' .. t.Day .. ' ' .. t.Hour .. ':' .. "
                "t.Millisecond"),
            "2023-11-15 6:123");
  EXPECT_EQ(Run("return GameUtils.StringToDateTime('2024/3/5 14:07'):ToString()"),
            "2024-03-05 14:07:00");
}

// Each call breaks one rule, such as a non-digit, a number beyond 64 bits, an address with three
// parts, bit 32 of a 32-bit value, or a placeholder past the end of its arguments. The failure has
// to arrive as a Lua error that pcall can catch.
TEST_F(GameUtilsScripts, BadInputBecomesAScriptError) {
  for (const char* call :
       {"GameUtils.SwitchScoreString('12a4')", "GameUtils.SwitchScoreString('12345678901234567')",
        "GameUtils.ExceptMoneyString('99999999999999999999')", "GameUtils.IPToUInt32('1.2.3')",
        "GameUtils.SetBitValue(0, 32, true)", "GameUtils.Format('{1}', '[0]')"}) {
    EXPECT_EQ(Run(std::string("local ok, e = pcall(function() return ") + call +
                  " end) return ok and 'no error' or 'error'"),
              "error")
        << call;
  }
}

TEST_F(GameUtilsScripts, IdentityAndDeviceHelpers) {
  EXPECT_EQ(Run("return tostring(GameUtils.CheckIDCard('11010519491231002X'))"), "true");
  EXPECT_EQ(Run("return tostring(GameUtils.CheckIDCard('11010519491231002Y'))"), "false");
  EXPECT_EQ(Run("return tostring(GameUtils.CheckIDCard(nil))"), "false");
  // The three numbers are joined without a separator: 2, 1 and 3 read as "213".
  EXPECT_EQ(Run("return GameUtils.GetLogonType() .. GameUtils.GetUrlType() .. "
                "GameUtils.GetValidateFlags()"),
            "213");
  EXPECT_EQ(Run("return '[' .. GameUtils.GetIDFA() .. ']'"), "[]");
  // The field is nil until a script assigns it. The next snippet sets and reads it in the same
  // state.
  EXPECT_EQ(Run("return tostring(GameUtils.channel)"), "nil");
  EXPECT_EQ(Run("GameUtils.channel = 'oppo' return GameUtils.channel"), "oppo");
  EXPECT_EQ(Run("GameUtils.CopyTextToClipboard('邀请 7') return GameUtils.GetTextFromClipboard()"),
            "邀请 7");
  EXPECT_EQ(Run("return AndroidClass.ActivityJavaClass"),
            "com.kelvra.tidewell.activity.MainActivity");
  EXPECT_EQ(Run("SDKMgr.Instance:InitAnalyticsSDK('p1', 'ch') return 'ok'"), "ok");
}

}  // namespace
}  // namespace quill::util
