/*
 * Checks hex text in both directions, then an MD5 digest that gives its result as such text.
 */
#include "base/HexText.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/Md5Digest.h"

namespace quill::base {
namespace {

TEST(HexText, WritesTwoDigitsPerByteInEitherCase) {
  const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(ToHex(bytes), "000fa5ff");
  EXPECT_EQ(ToHex(bytes, HexCase::Upper), "000FA5FF");
  EXPECT_EQ(ToHex({}), "");
}

TEST(HexText, ParsesExactlyTheLengthAsked) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"00fFa5", true},  {"00ffa", false},  {"00ffa55", false},
                        {"00ffg5", false}, {"0x0f0f", false}, {"", false}};
  for (const Case& c : cases) {
    // The size of the output sets the length: three bytes need exactly six digits. "0x0f0f" has
    // six characters but fails on the x. The nines would reveal a partial write.
    std::array<std::uint8_t, 3> out{9, 9, 9};
    EXPECT_EQ(ParseHex(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x00, 0xff, 0xa5}));
    } else {
      EXPECT_EQ(out, (std::array<std::uint8_t, 3>{9, 9, 9}))
          << "a refused text leaves the output alone";
    }
  }
}

TEST(Md5Digest, KnownAnswersAndStartsOverAfterFinishing) {
  Md5Digest digest;
  // Finishing with no input gives the digest of the empty message. Each finish also resets the
  // object, so the next text, fed in pieces of 20 and 23 bytes, is hashed on its own.
  EXPECT_EQ(digest.FinishHex(), "d41d8cd98f00b204e9800998ecf8427e");
  digest.Update("The quick brown fox ", 20);
  digest.Update("jumps over the lazy dog", 23);
  EXPECT_EQ(digest.FinishHex(HexCase::Upper), "9E107D9D372BB6826BD81D3542A419D6");
  digest.Update("abc", 3);
  EXPECT_EQ(digest.FinishHex(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace quill::base
