// The two blocking GETs: the one on the libcurl client and the independent Beast one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LocalServers.h"
#include "TestCa.h"
#include "transport/HttpGetBlocking.h"
#include "transport/PlainHttpGet.h"
#include "transport/TransportSettings.h"

namespace quill::transport {
namespace {

// The common form of both stacks' results. ok means that a response arrived, whatever its status,
// so a 404 has ok set and message holds its status text.
struct Answer {
  bool ok = false;
  int status = 0;
  std::string message;  // status message, or the error
  std::string body;
};

using Getter = std::function<Answer(const std::string&, std::chrono::milliseconds)>;

// This client has no ok flag; a missing response marks the failure. The body is copied by range,
// which keeps zero bytes.
Answer ThroughClient(const std::string& url, std::chrono::milliseconds timeout) {
  HttpBlockingResult result = HttpGetBlocking(url, timeout);
  if (!result.response) return Answer{false, 0, result.error.message, {}};
  return Answer{true, result.response->statusCode, result.response->statusMessage,
                std::string(result.response->data.begin(), result.response->data.end())};
}

Answer ThroughPlainStack(const std::string& url, std::chrono::milliseconds timeout) {
  PlainHttpResult result = PlainHttpGet(url, timeout);
  if (!result.ok) return Answer{false, 0, result.error, {}};
  return Answer{true, result.statusCode, result.statusMessage,
                std::string(result.body.begin(), result.body.end())};
}

// Each test runs once per stack. files_ must stay ahead of nginx_, whose initializer reads its
// path; a.txt is written in the constructor body, when nginx_ already exists.
class BlockingGetTest : public ::testing::TestWithParam<Getter> {
 protected:
  BlockingGetTest() { files_.Write("a.txt", "alpha"); }
  test::TempFolder files_;
  test::NginxServer nginx_{files_.path().string()};
  test::FaultServer faults_;
};

TEST_P(BlockingGetTest, AnswersWithStatusAndBody) {
  const Answer found = GetParam()(nginx_.Url("/a.txt"), std::chrono::milliseconds(5000));
  EXPECT_TRUE(found.ok) << found.message;
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, "alpha");

  const Answer missing = GetParam()(faults_.Url("/status/404"), std::chrono::milliseconds(5000));
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.message, "Not Found");
}

TEST_P(BlockingGetTest, FailuresAreClear) {
  // Both stacks must give the same wording. gopher is an unknown scheme, while ws is a known one
  // that a GET does not take.
  const struct {
    std::string url;
    const char* says;
  } cases[] = {
      {faults_.Url("/silent"), "timed out"},
      {"gopher://127.0.0.1/", "accepted: http, https, ws, wss"},
      {"ws://127.0.0.1/", "\"http://\" or \"https://\""},
  };
  for (const auto& c : cases) {
    // The short limit keeps the silent server's case quick.
    const Answer answer = GetParam()(c.url, std::chrono::milliseconds(300));
    EXPECT_FALSE(answer.ok) << c.url;
    EXPECT_NE(answer.message.find(c.says), std::string::npos) << c.url << ": " << answer.message;
  }
}

TEST_P(BlockingGetTest, EndlessBodiesAreBounded) {
  TransportDefaults defaults = GetTransportDefaults();
  // The defaults are shared by the whole process, so the old values are put back before anything
  // is checked.
  const TransportDefaults saved = defaults;
  defaults.maxMemoryBody = 100000;
  SetTransportDefaults(defaults);
  // Ten seconds leave room for the size limit, rather than the timeout, to end the call.
  const Answer answer = GetParam()(faults_.Url("/endlessbody"), std::chrono::milliseconds(10000));
  SetTransportDefaults(saved);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.message.find("exceeds the limit of 100000"), std::string::npos)
      << answer.message;
}

TEST_P(BlockingGetTest, HttpsChecksTheCertificateAndTheName) {
  test::TestCa ca;
  test::TempFolder files;
  files.Write("s.txt", "tls");
  test::NginxServer nginx(files.path().string(), ca.certFile(), ca.keyFile());
  TransportDefaults defaults = GetTransportDefaults();
  const TransportDefaults saved = defaults;
  const auto timeout = std::chrono::milliseconds(5000);

  // Asked before the CA file is set, so the certificate's issuer is still unknown.
  const Answer unknownCa = GetParam()(nginx.Url("/s.txt"), timeout);
  defaults.extraCaFile = ca.caFile();
  SetTransportDefaults(defaults);
  const Answer trusted = GetParam()(nginx.Url("/s.txt"), timeout);
  // The CA is trusted by now, so only the host name is left to cause the refusal.
  const Answer wrongName = GetParam()(nginx.Url("/s.txt", "localhost"), timeout);
  SetTransportDefaults(saved);

  EXPECT_FALSE(unknownCa.ok);
  EXPECT_TRUE(trusted.ok) << trusted.message;
  EXPECT_EQ(trusted.body, "tls");
  EXPECT_FALSE(wrongName.ok);
}

INSTANTIATE_TEST_SUITE_P(BothStacks, BlockingGetTest,
                         ::testing::Values(Getter(ThroughClient), Getter(ThroughPlainStack)),
                         [](const auto& info) {
                           // The index follows the order in Values above: 0 is ThroughClient, 1 is
                           // ThroughPlainStack.
                           return info.index == 0 ? std::string("Client") : std::string("Plain");
                         });

}  // namespace
}  // namespace quill::transport
