/*
 * Tables of inputs and exact outputs for the three escaping functions, which differ in the
 * characters they leave alone.
 */
#include "web/WebEscaping.h"

#include <gtest/gtest.h>

namespace quill::web {
namespace {

TEST(WebEscaping, CompatibleEscapingReplacesNineCharactersAndNonAscii) {
  // Non-ASCII text gives one question mark per UTF-8 byte: three for the Chinese character, two
  // for the accented letter.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a_b", "a%5Fb"},
      {"中", "???"},
      {"!*()+-._\\", "%21%2A%28%29%2B%2D%2E%5F%5C"},
      {"{\"gid\":\"x y\",\"n\":1/2=~'}", "{\"gid\":\"x y\",\"n\":1/2=~'}"},
      {"é", "??"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CompatibleEscape(c.text), c.expected) << c.text;
}

TEST(WebEscaping, FormEscapingKeepsTheUnreservedFew) {
  // A space becomes a plus here, so a real plus has to become %2B.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"aZ09-_.!*()", "aZ09-_.!*()"},
      {"a b", "a+b"},
      {"{\"k\":\"v\"}", "%7B%22k%22%3A%22v%22%7D"},
      {"中", "%E4%B8%AD"},
      {"+/=~%", "%2B%2F%3D%7E%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormEscape(c.text), c.expected) << c.text;
}

TEST(WebEscaping, UrlEscapingLeavesWhatAUrlCanCarry) {
  EXPECT_EQ(EscapeForUrl("http://h:1/a?data={\"k\":\"a b\"}"),
            "http://h:1/a?data=%7B%22k%22:%22a%20b%22%7D");
  // An escape already in the text stays as it is; %5F does not turn into %255F.
  EXPECT_EQ(EscapeForUrl("http://h/p?x=%5F&y=1,2"), "http://h/p?x=%5F&y=1,2");
  EXPECT_EQ(EscapeForUrl("\xe4\xb8\xad|^`<>\\"), "%E4%B8%AD%7C%5E%60%3C%3E%5C");
}

}  // namespace
}  // namespace quill::web
