// Resident identity numbers: length, region, birth date and check character.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/GameUtilsDevice.h"

namespace quill::util {
namespace {

TEST(IdentityCard, PlausibleNumbersPass) {
  for (const char* id : {
           "11010519491231002X",  // check character 10 as X ...
           "11010519491231002x",  // ... and as x
           "440304199001011233",
           "310115198802290054",  // 29 February of a leap year
           "510108200002291239",
           "820105194912310027",  // Macao and ...
           "910105194912310029",  // ... the code for abroad are on the list
           "110105491231002",     // 15 characters: 1949-12-31
           "440304900101123",
       }) {
    EXPECT_TRUE(GameUtilsDevice::CheckIDCard(std::string(id))) << id;
  }
}

TEST(IdentityCard, ImplausibleNumbersFail) {
  for (const char* id : {
           "110105194912310021",  // wrong check digit
           "110105194912310020",  // a digit where X belongs
           "1101051949A231002X",  // a letter before the last place
           "X10105194912310020",
           "11010519491231002Y",  // a letter other than x
           "11010519900230001x",  // 30 February (check character right)
           "110105198902290019",  // 29 February of a common year
           "11010500000101001x",  // year 0
           "100105194912310028",  // region 10 does not exist
           "990105194912310023",  // nor does 99
           "010105194912310020",  // leading zero
           " 1010519491231002X",
           "11010519491231002X ",  // 19 characters
           "1101051949123100",     // 16 characters
           "11010519491231002",    // 17 characters
           "110105900230123",      // 15 characters, 30 February 1990
           "110105001301123",      // month 13
           "100105491231002",      // 15 characters, unknown region
           "11010549123100X",      // 15 characters take no letter
           "11010549123100２",     // a full-width digit
           "",
       }) {
    EXPECT_FALSE(GameUtilsDevice::CheckIDCard(std::string(id))) << id;
  }
  EXPECT_FALSE(GameUtilsDevice::CheckIDCard(std::nullopt));
}

TEST(IdentityCard, FirstGenerationYearsAreNineteenHundreds) {
  // 1900 was no leap year, so "000229" is not a birth date of a 15-digit number.
  EXPECT_FALSE(GameUtilsDevice::CheckIDCard(std::string("110105000229123")));
  EXPECT_TRUE(GameUtilsDevice::CheckIDCard(std::string("110105960229123")));
}

TEST(FixedValues, LogonUrlAndValidation) {
  EXPECT_EQ(GameUtilsDevice::GetLogonType(), 2);
  EXPECT_EQ(GameUtilsDevice::GetUrlType(), 1);
  EXPECT_EQ(GameUtilsDevice::GetValidateFlags(), 3);
  EXPECT_EQ(GameUtilsDevice::GetIDFA(), "");
}

}  // namespace
}  // namespace quill::util
