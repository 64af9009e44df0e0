// The request builders against the local operator service, which checks every signature
// and does the server's half of the key exchange.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OperatorService.h"
#include "web/WebAnswer.h"
#include "web/WebApiRequests.h"
#include "web/WebSettings.h"

namespace quill::web {
namespace {

using test::Fetch;

class OperatorServiceTest : public ::testing::Test {
 protected:
  nlohmann::json Get(const std::string& url) {
    const auto fetched = Fetch(url);
    EXPECT_EQ(fetched.status, 200) << url << "\n" << fetched.body;
    return nlohmann::json::parse(fetched.body, nullptr, false);
  }
  // The client's half of the notice: a fresh pair, the public key sent, the server's key
  // read from the answer's "skey".
  std::string Exchange() {
    std::string pub;
    EXPECT_TRUE(base::CryptoHelper::GetRsaKey(pub, clientPrivate_));
    std::mt19937_64 random(1);
    const auto fetched = Fetch(api_.Notice(
        WebApiRequests::NoticeCheckNumber(WebApiRequests::LocalTicksNow(), random), pub));
    std::string error;
    const auto answer = ReadFlatAnswer(fetched.body, error);
    EXPECT_TRUE(answer) << error;
    EXPECT_EQ(answer->at("ret"), "0") << fetched.body;
    return crypt_.AesDecrypt(answer->at("skey"), crypt_.AesKey());
  }

  test::OperatorService service_;
  WebSettings settings_ = WebSettings::Defaults();
  base::CryptoHelper crypt_{settings_.aesKey, settings_.aesIv, settings_.signKey};
  WebApiRequests api_{crypt_, service_.base()};
  std::string clientPrivate_;
};

TEST_F(OperatorServiceTest, KeyExchangeThenAccountLogin) {
  const std::string serverKey = Exchange();
  ASSERT_FALSE(serverKey.empty());
  const auto pwd =
      base::CryptoHelper::RsaEncrypt(base::CryptoHelper::Md5Encrypt("demo123"), serverKey);
  auto answer = Get(api_.LocalLogin("g1", "demo", pwd));
  EXPECT_EQ(answer["ret"], 0) << answer.dump();
  EXPECT_EQ(base::CryptoHelper::RsaDecrypt(answer["token"].get<std::string>(), clientPrivate_),
            "token-1001");

  const auto wrong =
      base::CryptoHelper::RsaEncrypt(base::CryptoHelper::Md5Encrypt("nope"), serverKey);
  EXPECT_EQ(Get(api_.LocalLogin("g1", "demo", wrong))["ret"], 1);
  // Without a server key the password is empty, and the server says so.
  EXPECT_EQ(Get(api_.LocalLogin("g1", "demo", ""))["ret"], 2);
}

TEST_F(OperatorServiceTest, EverySignedCallIsAcceptedAndAWrongSaltIsNot) {
  const base::CryptoHelper otherSalt(settings_.aesKey, settings_.aesIv, "wrongsalt11");
  const WebApiRequests wrongApi(otherSalt, service_.base());
  for (const WebApiRequests* api : {static_cast<const WebApiRequests*>(&api_), &wrongApi}) {
    const bool good = api == &api_;
    const std::vector<std::string> urls = {
        api->LocalLogin("a_b", "acc.1", "x+/="),
        api->WxLogin("c-1", "a_b", "ch\\1", "oaid.1"),
        api->WxReLogin("rt*(1)", "g", "ch", ""),
        api->HwLogin(R"({"playerId":"p 1","sign":"+/="})", "g", "ch", "m!"),
    };
    for (const auto& url : urls) {
      const auto answer = Get(url);
      if (good)
        EXPECT_NE(answer.value("msg", ""), "sign error") << url;
      else
        EXPECT_EQ(answer.value("msg", ""), "sign error") << url;
    }
  }
}

// The signature covers the texts as given, the payload carries them compatibly escaped, so
// a non-ASCII member reaches the server as "?" and cannot be verified there. That is the
// service's format; this pins it so that a change is a decision, not an accident.
TEST_F(OperatorServiceTest, ANonAsciiMemberFailsTheServersCheck) {
  EXPECT_EQ(Get(api_.WxLogin("c", "g", "渠道", ""))["msg"], "sign error");
}

TEST_F(OperatorServiceTest, FeedbackHeadersAndBody) {
  std::string error;
  const auto post = api_.Feedback("1001", "卡住了 & 100%", "2", error);
  ASSERT_TRUE(post) << error;
  const auto fetched =
      Fetch(post->url, &post->body,
            {"Content-Type: application/x-www-form-urlencoded", "paramaters: no-cache"});
  EXPECT_EQ(nlohmann::json::parse(fetched.body)["ret"], 0) << fetched.body;
  const auto stats = Get(service_.base() + "test/stats");
  EXPECT_EQ(stats["feedback"]["body"], post->body);
  EXPECT_EQ(stats["feedback"]["paramaters"], "no-cache");
  EXPECT_EQ(stats["feedback"]["contentLength"], std::to_string(post->body.size()));
}

TEST_F(OperatorServiceTest, PlainCalls) {
  EXPECT_EQ(Get(api_.Activity("A1"))["channel"], "A1");
  EXPECT_EQ(Get(api_.Version("A1"))["channel"], "A1");
  EXPECT_EQ(Get(api_.CustomerService())["ret"], 0);
  const auto pay = Get(api_.Pay(3, 1002, 1001, settings_.payReturnLink));
  EXPECT_EQ(pay["order"], "order-3-1002-1001");
  EXPECT_EQ(pay["applink"], settings_.payReturnLink);
}

}  // namespace
}  // namespace quill::web
