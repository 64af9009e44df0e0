/*
 * Checks the Base64 coder by round trips, known texts and malformed input, with a refused decode
 * turned into a marker text so that it can be compared like any other result.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

namespace quill::web {
namespace {

// Keeps a refusal apart from an empty result, which is a valid decode.
std::string Decoded(std::string_view text) {
  const auto bytes = base::Base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<refused>";
}

TEST(Base64, RoundTripsEveryTailLength) {
  // Sixteen characters, so n leaves remainders of 0, 1 and 2 bytes after whole groups of three.
  const std::string text = "any carnal pleas";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string part = text.substr(0, n);
    const auto* data = reinterpret_cast<const std::uint8_t*>(part.data());
    EXPECT_EQ(Decoded(base::Base64Encode(data, part.size())), part) << n;
  }
  EXPECT_EQ(base::Base64Encode(reinterpret_cast<const std::uint8_t*>("any"), 3), "YW55");
  EXPECT_EQ(base::Base64Encode(reinterpret_cast<const std::uint8_t*>("an"), 2), "YW4=");
}

TEST(Base64, RefusesWhatIsNotBase64) {
  // A line break is skipped, but a missing, early or excess "=" is refused.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"YW55", "any"},       {"YW4=", "an"},
      {"YQ==", "a"},         {"YW\n55", "any"},
      {"YW5", "<refused>"},  {"Y===", "<refused>"},
      {"YW=5", "<refused>"}, {"YW4=YW55", "<refused>"},
      {"YW5*", "<refused>"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quill::web
