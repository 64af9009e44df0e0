/*
 * Checks the URLs and bodies that the request builders make, without sending anything. Signed
 * calls carry a JSON object in the data parameter; the helpers here take it out of the URL again,
 * undo the escapes and compare member order, values and signature. A signature is the MD5 of
 * chosen values joined together with the salt at the end, so both the choice of values and their
 * order matter.
 */
#include "web/WebApiRequests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Base64.h"

namespace quill::web {
namespace {

const base::CryptoHelper kCrypto("0123456789abcdef", "fedcba9876543210", "signsalt123");
// Defined after kCrypto, which it is built from; globals in one source file are initialised from
// top to bottom.
const WebApiRequests kApi(kCrypto, "http://127.0.0.1:1/");

// Undoes the URL's percent escapes, as the server's query parser does.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two characters after it is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      // A plus sign that was sent unescaped would come back as a space, and the comparison would
      // fail.
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

nlohmann::json DataOf(const std::string& url) {
  const auto at = url.find("?data=");
  // Six is the length of "?data=".
  EXPECT_NE(at, std::string::npos) << url;
  return nlohmann::json::parse(Unescape(url.substr(at + 6)));
}

std::vector<std::string> MemberNames(const std::string& url) {
  // Member order counts, so read it from the text rather than from a parsed object.
  const auto at = url.find("?data=");
  const std::string text = Unescape(url.substr(at + 6));
  std::vector<std::string> names;
  // The ordered variant keeps the members as written; the plain json type sorts them by name.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
  for (const auto& [name, value] : ordered.items()) names.push_back(name);
  return names;
}

std::string Md5(const std::string& s) {
  return base::CryptoHelper::Md5Encrypt(s);
}

TEST(WebApiRequests, PlainCallsAppendTheirPathToTheBase) {
  EXPECT_EQ(kApi.Version("A1"), "http://127.0.0.1:1/api/Main/CheckUpdate?channel=A1");
  EXPECT_EQ(kApi.Activity("A1"), "http://127.0.0.1:1/api/Main/Activity?channel=A1");
  EXPECT_EQ(kApi.CustomerService(), "http://127.0.0.1:1/api/Main/CustomerService");
  EXPECT_EQ(kApi.Pay(3, 1002, 1001, "quillpay://x:20000/r"),
            "http://127.0.0.1:1/api/Recharge/Pay?params=3,1002,1001&applink=quillpay://x:20000/r");
  EXPECT_TRUE(WebApiRequests::PayIsFetched(1001));
  EXPECT_TRUE(WebApiRequests::PayIsFetched(2001));
  EXPECT_FALSE(WebApiRequests::PayIsFetched(2));
}

TEST(WebApiRequests, SignedPayloadsKeepTheirMemberOrderAndSignature) {
  // The signed order is not the member order: WxLogin signs gid, code and channel and leaves out
  // machineCode, while HwLogin signs gid, channel, machineCode and then the data.
  struct Case {
    std::string url;
    std::vector<std::string> members;
    std::string signedText;
  } cases[] = {
      {kApi.LocalLogin("g1", "acc", "PWD+/="),
       {"gid", "acc", "pwd", "sign"},
       "g1accPWD+/=signsalt123"},
      {kApi.WxLogin("code1", "g1", "ch", "oaid"),
       {"gid", "code", "sign", "machineCode", "channel"},
       "g1code1chsignsalt123"},
      {kApi.WxReLogin("rt", "g1", "ch", "oaid"),
       {"gid", "refresh_token", "sign", "machineCode", "channel"},
       "g1rtchsignsalt123"},
      {kApi.HwLogin("{\"a\": 1}", "g1", "ch", "oaid"),
       {"gid", "huaweiData", "machineCode", "sign", "channel"},
       "g1choaid{\"a\": 1}signsalt123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemberNames(c.url), c.members) << c.url;
    EXPECT_EQ(DataOf(c.url)["sign"], Md5(c.signedText)) << c.url;
  }
  EXPECT_EQ(DataOf(cases[0].url)["pwd"], "PWD+/=") << "the + survives as %2B";
  EXPECT_EQ(DataOf(cases[3].url)["huaweiData"], "{\"a\": 1}");
}

TEST(WebApiRequests, CompatibleEscapingShowsInTheUrl) {
  const std::string url = kApi.WxLogin("中", "a_b", "ch", "");
  EXPECT_NE(url.find("%22gid%22:%22a%5Fb%22"), std::string::npos) << url;
  // One "?" stands for each UTF-8 byte, so this single character gives three.
  EXPECT_NE(url.find("%22code%22:%22???%22"), std::string::npos) << url;
  // The signature is over the original texts, the payload carries the escaped ones.
  EXPECT_EQ(DataOf(url)["sign"], Md5("a_b中chsignsalt123"));
}

TEST(WebApiRequests, NoticeCarriesTheEncryptedPublicKey) {
  const std::string pub = "MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAK+test/key==";
  const std::string url = kApi.Notice(-17, pub);
  EXPECT_EQ(MemberNames(url), (std::vector<std::string>{"ck", "cr", "sign"}));
  const auto data = DataOf(url);
  EXPECT_EQ(data["ck"], "-17");
  EXPECT_EQ(kCrypto.AesDecrypt(data["cr"].get<std::string>(), kCrypto.AesKey()), pub);
  // The signature covers the public key as plain text, not the encrypted form sent in "cr".
  EXPECT_EQ(data["sign"], Md5("-17" + pub + "signsalt123"));
}

TEST(WebApiRequests, FeedbackBodyAndSignature) {
  std::string error;
  const auto post = kApi.Feedback(" 42", "好 \"x\"", "-3", error);
  ASSERT_TRUE(post) << error;
  // The id text " 42" is read as a number and written without its blank. The body goes out as raw
  // UTF-8, and the signature is taken over exactly these bytes.
  EXPECT_EQ(post->body, R"({"playerid":42,"icon":null,"text":"好 \"x\"","type":-3})");
  EXPECT_EQ(post->url,
            "http://127.0.0.1:1/api/Main/Feedback?sign=" + Md5(post->body + "signsalt123"));
  // 2147483648 is one more than a signed 32-bit number can hold.
  for (const char* bad : {"", "4x", "2147483648", "1.5", "++1"}) {
    EXPECT_FALSE(kApi.Feedback(bad, "t", "1", error)) << bad;
    EXPECT_NE(error.find("playerid"), std::string::npos);
  }
  EXPECT_FALSE(kApi.Feedback("1", "t", "x", error));
  EXPECT_NE(error.find("type"), std::string::npos);
}

// The bound is the size of the low 32 bits of the ticks read as a signed number, and at least 1.
// 0xFFFFFFFF reads as -1 and gives 1, so the result can only be 0; 0x100000005 keeps 5, so results
// run from 0 to 4.
TEST(WebApiRequests, NoticeCheckNumberStaysBelowTheTicks) {
  // A fixed seed gives the same numbers on each run.
  std::mt19937_64 random(7);
  struct Case {
    std::int64_t ticks;
    std::int64_t bound;
  } cases[] = {
      {0, 1},
      {1, 1},
      {0x100000005LL, 5},
      {0xFFFFFFFFLL, 1},
      {0x80000000LL, 0x80000000LL},
      {0x7FFFFFFFLL, 0x7FFFFFFFLL},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 50; ++i) {
      const std::int32_t ck = WebApiRequests::NoticeCheckNumber(c.ticks, random);
      EXPECT_GE(ck, 0);
      EXPECT_LT(ck, std::max<std::int64_t>(c.bound, 1)) << c.ticks;
    }
  }
  // Today's ticks lie between the years 2020 and 2100.
  EXPECT_GT(WebApiRequests::LocalTicksNow(), 637134336000000000LL);
  // Ticks are units of 100 nanoseconds counted from the start of year 1.
  EXPECT_LT(WebApiRequests::LocalTicksNow(), 662380000000000000LL);
}

}  // namespace
}  // namespace quill::web
