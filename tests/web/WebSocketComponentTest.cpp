// The web API calls of WebSocketComponent: against the local operator service for the
// signed calls and the key exchange, against canned answers for the bad ones.
#include "web/WebSocketComponent.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "WebFixture.h"
#include "web/WebChannel.h"

namespace quill::web {
namespace {

using test::Delivered;

// Runs the tests against a local operator service. As a member of the derived class, service_ is
// destroyed before the fixture's world_, so the component's world outlives the server it talks to.
class WebApiTest : public test::WebFixture {
 protected:
  // Needs at least one delivery, since back() on an empty vector is undefined; text that is not
  // JSON makes parse throw and fails the test.
  nlohmann::json Last() { return nlohmann::json::parse(delivered_.back().text); }
  test::OperatorService service_;
};

TEST_F(WebApiTest, NoticeExchangesKeysThenTheAccountLogsIn) {
  web_->url = service_.base();
  web_->GetNotice(5);
  EXPECT_TRUE(delivered_.empty());
  Frames(1);
  EXPECT_EQ(web_->pendingRequests(), 1) << "sent from the next frame";
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 1; })) << log_.Text();
  EXPECT_EQ(delivered_[0].cmdId, 5);
  ASSERT_TRUE(web_->ServerPbKey);
  EXPECT_FALSE(web_->ServerPbKey->empty());
  // Copied, because the member is reset by the second notice below while the old value is still
  // needed for comparison.
  const std::string serverKey = *web_->ServerPbKey;
  EXPECT_EQ(web_->GetServerKey(Last()["skey"]), serverKey);

  web_->LoginWeb("g1", "demo", "demo123", 6);
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 2; }));
  EXPECT_EQ(Last()["ret"], 0) << delivered_.back().text;
  EXPECT_EQ(web_->GetToken(Last()["token"]), "token-1001");
  // A refused login is still delivered: the refusal shows in "ret" being 1, not in a missing
  // answer.
  web_->LoginWeb("g1", "demo", "wrong", 6);
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 3; }));
  EXPECT_EQ(Last()["ret"], 1);

  // A later answer with "skey" does not replace the key; the next notice does.
  Answer(200,
         R"({"ret":0,"skey":")" + web_->crypt.AesEncrypt("other", web_->crypt.AesKey()) + "\"}");
  // The canned sender calls done inside the send itself, so one frame both sends the request and
  // handles its answer.
  web_->GetActivity(7, "A1");
  Frames(1);
  EXPECT_EQ(*web_->ServerPbKey, serverKey);
  web_->GetNotice(5);
  EXPECT_FALSE(web_->ServerPbKey) << "forgotten when the notice starts";
  Frames(1);
  EXPECT_EQ(*web_->ServerPbKey, "other");
}

TEST_F(WebApiTest, SignedLoginsAndPlainCallsReachTheService) {
  web_->url = service_.base();
  web_->GetNotice(1);
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 1; })) << log_.Text();
  // The command ids run from 11 to 17 in call order. After the sort, which leaves the notice at
  // index 0, index i must hold id 10 + i; the Pay answer, id 17, is therefore at index 7.
  web_->WXLogin("code-1", "a_b", 11, "ch");
  web_->WXReLogin("rt-1", "g", 12, "ch");
  web_->HWLogin(R"({"ts":"1","playerId":"p 2"})", "g", 13, "ch");
  web_->GetActivity(14, "A1");
  web_->GetFQAConfig(15);
  web_->GetVersion(16, "A1");
  web_->Pay(3, 1002, 1001, 17);
  // Eight deliveries are the notice plus the seven calls above.
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 8; })) << log_.Text();
  // Answers come in the order the requests finish.
  std::sort(delivered_.begin() + 1, delivered_.end(),
            [](const Delivered& a, const Delivered& b) { return a.cmdId < b.cmdId; });
  for (std::size_t i = 1; i < delivered_.size(); ++i) {
    const auto answer = nlohmann::json::parse(delivered_[i].text);
    EXPECT_EQ(answer["ret"], 0) << delivered_[i].cmdId << " " << delivered_[i].text;
    EXPECT_EQ(delivered_[i].cmdId, static_cast<int>(10 + i));
  }
  EXPECT_EQ(nlohmann::json::parse(delivered_[7].text)["order"], "order-3-1002-1001");

  // The third argument picks the route: 1001 above came back as an order from the service, while 2
  // opens a browser page through the openUrl hook.
  web_->Pay(3, 1002, 2, 18);
  Frames(1);
  EXPECT_EQ(delivered_.size(), 8u) << "a browser pay has no answer";
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0],
            service_.base() + "api/Recharge/Pay?params=3,1002,2&applink=" + web_->payReturnLink());
}

TEST_F(WebApiTest, FeedbackPostsItsHeadersAndBody) {
  web_->url = service_.base();
  web_->SendFeedback(21, "1001", "卡住了", "2");
  // No frame has run yet, unlike GetNotice, whose request goes out on the next frame.
  EXPECT_EQ(web_->pendingRequests(), 1) << "sent at once";
  ASSERT_TRUE(FramesUntil([&] { return delivered_.size() == 1; })) << log_.Text();
  EXPECT_EQ(Last()["ret"], 0) << delivered_.back().text;
  const auto stats = nlohmann::json::parse(test::Fetch(service_.base() + "test/stats").body);
  // The player id and type are passed as strings but written as JSON numbers, which is why "x" and
  // "2.5" throw below.
  EXPECT_EQ(stats["feedback"]["body"], R"({"playerid":1001,"icon":null,"text":"卡住了","type":2})");
  EXPECT_EQ(stats["feedback"]["contentType"], "application/x-www-form-urlencoded");
  EXPECT_EQ(stats["feedback"]["paramaters"], "no-cache");
  EXPECT_THROW(web_->SendFeedback(21, "x", "t", "2"), std::invalid_argument);
  EXPECT_THROW(web_->SendFeedback(21, "1", "t", "2.5"), std::invalid_argument);
}

TEST_F(WebApiTest, NoNetworkShowsTheBoxAndSendsNothing) {
  Answer(200, "{}");
  network_ = false;
  web_->GetNotice(1);
  web_->GetVersion(2, "A1");
  Frames(2);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"网络不可用，请检查网络", "网络不可用，请检查网络"}));
  EXPECT_EQ(overlayClosed_, 1) << "only the notice closes the overlay";
  // The canned sender records each URL it is given, so an empty list shows that it was not called.
  EXPECT_TRUE(requested_.empty());
  EXPECT_TRUE(delivered_.empty());
}

// No notice runs here, so the server key is unset and each answer is examined for one. The huge
// body is a valid JSON string of 2,097,152 characters plus quotes, so its length alone rejects it;
// likewise the 502 body is valid JSON and fails on its status. The log is not cleared between
// cases, so each looks for a different text.
TEST_F(WebApiTest, BadAnswersAreLoggedAndNotDelivered) {
  struct Case {
    const char* name;
    long status;
    std::string body;
    const char* logged;
  } cases[] = {
      {"not JSON", 200, "<html>oops</html>", "not JSON"},
      {"nested", 200, R"({"ret":0,"skey":{"a":1}})", "nested"},
      {"huge", 200, "\"" + std::string(2 << 20, 'x') + "\"", "too long"},
      {"error status", 502, R"({"ret":0})", "status 502"},
  };
  for (const auto& c : cases) {
    Answer(c.status, c.body);
    web_->GetActivity(3, "A1");
    Frames(1);
    EXPECT_TRUE(delivered_.empty()) << c.name;
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, c.logged)) << c.name << log_.Text();
    EXPECT_FALSE(web_->ServerPbKey) << c.name;
  }
  // Once the key is known any text is delivered; broken UTF-8 is repaired on the way.
  Answer(200, R"({"ret":0,"skey":"x"})");
  // This answer supplies the key and is itself delivered, so the plain text that follows is at
  // index 1.
  web_->GetActivity(3, "A1");
  Frames(1);
  Answer(200, "plain \xff text");
  web_->GetActivity(4, "A1");
  Frames(1);
  ASSERT_EQ(delivered_.size(), 2u);
  // The byte FF cannot occur in UTF-8; it becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(delivered_[1].text, "plain \xEF\xBF\xBD text");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "not valid UTF-8"));
}

TEST_F(WebApiTest, TheRefreshTokenIsKeptOutsideThePreferences) {
  // The token folder is named after the process and the test, so no token from another test is
  // found here.
  EXPECT_EQ(web_->GetReFreshToken(), "");
  web_->SetReFreshToken("rt-9");
  EXPECT_EQ(web_->GetReFreshToken(), "rt-9");
  EXPECT_TRUE(std::filesystem::exists(tokenDir_ / "refresh_token"));
  EXPECT_EQ(log_.Text().find("rt-9"), std::string::npos);
}

TEST_F(WebApiTest, AnAnswerAfterTheComponentIsGoneIsDropped) {
  WebHttpDone later;
  // Keeps the callback instead of calling it, so the test decides when the answer arrives.
  web_->SetHttpSend([&](const WebHttpCall&, WebHttpDone done) { later = std::move(done); });
  web_->GetActivity(3, "A1");
  Frames(1);
  ASSERT_TRUE(later);
  engine::Destroy(web_->gameObject());
  // Lets the destruction take effect before the late answer is delivered by hand.
  Frames(1);
  later(WebHttpAnswer{true, 200, "{}", ""});
  EXPECT_TRUE(delivered_.empty());
}

}  // namespace
}  // namespace quill::web
