/*
 * Checks ReadFlatAnswer from both sides: an object of plain values becomes a map of texts, and
 * other input gives an empty result with a reason in the error string.
 */
#include "web/WebAnswer.h"

#include <gtest/gtest.h>

namespace quill::web {
namespace {

TEST(WebAnswer, FlatObjectsReadAsTexts) {
  std::string error;
  const auto members =
      ReadFlatAnswer(R"({"ret":0,"skey":"abc=","ok":true,"none":null,"f":1.5,"s":"中"})", error);
  ASSERT_TRUE(members) << error;
  EXPECT_EQ(members->at("ret"), "0");
  EXPECT_EQ(members->at("skey"), "abc=");
  EXPECT_EQ(members->at("ok"), "true");
  // A null member is present with an empty text, so at() does not throw for it.
  EXPECT_EQ(members->at("none"), "");
  EXPECT_EQ(members->at("f"), "1.5");
  EXPECT_EQ(members->at("s"), "中");
}

TEST(WebAnswer, AnythingElseIsRefusedWithAReason) {
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"<html>502</html>", "not JSON"},
      {"", "not JSON"},
      {R"({"ret":0,"skey":{"k":1}})", "\"skey\" is nested"},
      {R"({"ret":[1]})", "\"ret\" is nested"},
      {"[1,2]", "not an object"},
      {"\"text\"", "not an object"},
      {"{\"s\":\"\xff\xfe\"}", "not JSON (or not UTF-8)"},
      {"{\"s\":\"" + std::string(kMaxFlatAnswerBytes, 'x') + "\"}", "too long"},
  };
  // The last case wraps kMaxFlatAnswerBytes letters in 8 more bytes of JSON, so it is refused for
  // its length although it is valid.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadFlatAnswer(c.text, error)) << c.text.substr(0, 40);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace quill::web
