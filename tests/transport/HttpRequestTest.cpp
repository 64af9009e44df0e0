/*
 * Runs HttpRequest against local servers: nginx for plain files, and a fault server whose URL path
 * picks the misbehaviour. Start ties a request's callbacks to an Outcome and sends it, and Fetch
 * also pumps the world until that Outcome has ended, so most tests just compare its fields.
 * Time-outs, size limits and the extra CA are process-wide defaults, changed through scoped
 * overrides that must cover the moment a request is started. A second fixture serves over TLS with
 * a certificate from a test CA.
 */
#include "transport/HttpRequest.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "LocalServers.h"
#include "Pump.h"
#include "ScopedTransportDefaults.h"
#include "TestCa.h"
#include "engine/runtime/World.h"
#include "transport/HttpCache.h"
#include "transport/TransportSettings.h"

namespace quill::transport {
namespace {

using test::PumpUntil;

std::string Text(const std::vector<std::uint8_t>& bytes) {
  // Copies by range, not as a C string, so zero bytes stay in the text.
  return std::string(bytes.begin(), bytes.end());
}

// Content a test can work out again instead of storing: byte i is i * 7 modulo 256, so byte 37 is
// 259 - 256 = 3.
std::string Pattern(std::size_t n) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 7 % 256);
  return text;
}

// What one request reported.
struct Outcome {
  // Counts OnFinished calls. A plain request should make one; a streamed one can make several, one
  // for each delivery of fragments.
  int calls = 0;
  bool ended = false;
  bool hadResponse = false;
  HttpResponse response;
  std::vector<std::size_t> fragmentSizes;
  // The fragments joined in the order they came, to compare with the whole file.
  std::string streamed;
  std::vector<std::uint64_t> progress;
  HttpRequestState state = HttpRequestState::Initial;
  HttpError error;
};

// Sends at once and returns without waiting. The callbacks hold a reference to the outcome, so it
// must outlive the request, and the caller must keep the returned request, since destroying it
// silences it. The configure function runs after the callbacks are set and before Send.
std::unique_ptr<HttpRequest> Start(const std::string& url, Outcome& outcome,
                                   const std::function<void(HttpRequest&)>& configure = {},
                                   HttpMethod method = HttpMethod::Get) {
  auto request = std::make_unique<HttpRequest>(url, method);
  request->OnFinished = [&outcome](HttpRequest& r, HttpResponse* response) {
    ++outcome.calls;
    // A null response means the request failed, timed out or was aborted; the state and the error
    // below tell which.
    if (response != nullptr) {
      for (const auto& fragment : response->fragments) {
        outcome.fragmentSizes.push_back(fragment.size());
        outcome.streamed.append(fragment.begin(), fragment.end());
      }
      outcome.response = *response;
      outcome.hadResponse = true;
      // A streamed response that is not finished yet is only a delivery of fragments, so the
      // outcome stays open and the pumping goes on.
      if (response->isStreamed && !response->isStreamingFinished) return;
    }
    outcome.ended = true;
    outcome.state = r.state();
    if (r.error()) outcome.error = *r.error();
  };
  request->OnProgress = [&outcome](HttpRequest&, std::uint64_t received, std::uint64_t) {
    outcome.progress.push_back(received);
  };
  if (configure) configure(*request);
  request->Send();
  return request;
}

class HttpRequestTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so nginx is already up and these files appear in its
  // folder afterwards.
  HttpRequestTest() {
    files_.Write("hello.txt", "hello, world\n");
    files_.Write("big.bin", Pattern(3 << 20));
    // The length is given because a bare literal would end at its first zero byte, here the very
    // first one.
    files_.Write("zeros.bin", std::string("\0a\0b\0", 5));
  }
  Outcome Fetch(const std::string& url, const std::function<void(HttpRequest&)>& configure = {},
                HttpMethod method = HttpMethod::Get) {
    // Declared before the request, so the request is destroyed first and cannot call into a dead
    // outcome.
    Outcome outcome;
    auto request = Start(url, outcome, configure, method);
    // EXPECT rather than ASSERT, as gtest's ASSERT macros can only be used in functions returning
    // void.
    EXPECT_TRUE(PumpUntil(world_, [&] { return outcome.ended; })) << url;
    return outcome;
  }

  engine::World world_;
  // Must stand before nginx_, which takes its path while being built.
  test::TempFolder files_;
  test::NginxServer nginx_{files_.path().string()};
  test::FaultServer faults_;
};

TEST_F(HttpRequestTest, FetchesTextAndBytesWhole) {
  Outcome text = Fetch(nginx_.Url("/hello.txt"));
  EXPECT_EQ(text.state, HttpRequestState::Finished);
  EXPECT_EQ(text.calls, 1);
  EXPECT_EQ(text.response.statusCode, 200);
  EXPECT_EQ(text.response.statusMessage, "OK");
  EXPECT_EQ(Text(text.response.data), "hello, world\n");

  Outcome bytes = Fetch(nginx_.Url("/zeros.bin"));
  EXPECT_EQ(Text(bytes.response.data), std::string("\0a\0b\0", 5));
}

TEST_F(HttpRequestTest, TextKeepsValidUtf8AndReplacesInvalidSequences) {
  Outcome outcome = Fetch(faults_.Url("/badutf8"));
  // EF BF BD is U+FFFD, the replacement character. The valid parts make 14 bytes and there are
  // five replacements, one for each remaining byte of the 19 received, so the valid "(" after a
  // broken sequence is kept.
  EXPECT_EQ(outcome.response.DataAsText(),
            "ok \xEF\xBF\xBD\xEF\xBF\xBD mid \xEF\xBF\xBD( end \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(outcome.response.data.size(), 19u);  // the bytes themselves stay as they came
}

TEST_F(HttpRequestTest, StreamsAFileInFragmentsOfTheGivenSize) {
  Outcome outcome = Fetch(nginx_.Url("/big.bin"), [](HttpRequest& r) { r.UseStreaming(1 << 20); });
  EXPECT_EQ(outcome.state, HttpRequestState::Finished);
  // The file is 3 << 20 bytes, exactly three fragments of 1 << 20, with no shorter one at the end.
  EXPECT_EQ(outcome.fragmentSizes, (std::vector<std::size_t>{1 << 20, 1 << 20, 1 << 20}));
  EXPECT_EQ(outcome.streamed, Pattern(3 << 20));
  EXPECT_TRUE(outcome.response.isStreamingFinished);
  // A streamed body is handed over in fragments only and is not gathered in data as well.
  EXPECT_TRUE(outcome.response.data.empty());
  ASSERT_FALSE(outcome.progress.empty());
  EXPECT_EQ(outcome.progress.back(), 3u << 20);
  // Progress gives the running total, not the size of each step, so it may never fall and must end
  // at the file's size.
  EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
}

TEST_F(HttpRequestTest, ErrorStatusesComeWithTheirMessage) {
  // An HTTP error status is still a complete answer: the state is Finished, not Error, and only
  // IsSuccess tells it from a good one.
  const struct {
    std::string url;
    int status;
    const char* message;
  } cases[] = {
      {nginx_.Url("/missing.txt"), 404, "Not Found"},
      {faults_.Url("/status/503"), 503, "Service Unavailable"},
      {faults_.Url("/status/403"), 403, "Forbidden"},
  };
  for (const auto& c : cases) {
    Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.state, HttpRequestState::Finished) << c.url;
    EXPECT_EQ(outcome.response.statusCode, c.status) << c.url;
    EXPECT_EQ(outcome.response.statusMessage, c.message) << c.url;
    EXPECT_FALSE(outcome.response.IsSuccess());
  }
}

TEST_F(HttpRequestTest, FollowsRedirects) {
  Outcome outcome = Fetch(faults_.Url("/redirect/3"));
  EXPECT_EQ(outcome.response.statusCode, 200);
  EXPECT_EQ(Text(outcome.response.data), "landed");
}

TEST_F(HttpRequestTest, PostsHeadersAndABody) {
  Outcome outcome = Fetch(
      faults_.Url("/echo"),
      [](HttpRequest& r) {
        r.SetHeader("X-Game", "fish");
        // Five bytes with a zero among them; the explicit length is what carries the "b" behind
        // it.
        r.SetBody(std::string_view("a=1\0b", 5));
        r.DisableCache();
      },
      HttpMethod::Post);
  const std::string echoed = Text(outcome.response.data);
  // Finding the text at position 0 is a starts-with test on the echoed request line.
  EXPECT_EQ(echoed.rfind("POST /echo ", 0), 0u) << echoed;
  EXPECT_NE(echoed.find("X-Game: fish"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Cache-Control: no-cache"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find(std::string("a=1\0b", 5)), std::string::npos) << echoed;

  // The counterpart: without DisableCache the header must be absent, so its presence above comes
  // from that call.
  Outcome plain = Fetch(faults_.Url("/echo"));
  EXPECT_EQ(Text(plain.response.data).rfind("GET /echo ", 0), 0u);
  EXPECT_EQ(Text(plain.response.data).find("Cache-Control"), std::string::npos);
}

TEST_F(HttpRequestTest, TheProcessWideCacheSwitchAsksForFreshAnswers) {
  SetResponseCacheEnabled(false);
  Outcome outcome = Fetch(faults_.Url("/echo"));
  // Switched back before the assertion, because the switch is process-wide and would otherwise
  // reach the following tests.
  SetResponseCacheEnabled(true);
  EXPECT_NE(Text(outcome.response.data).find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(HttpRequestTest, SocketFailuresGiveTheErrno) {
  Outcome dropped = Fetch(faults_.Url("/drop/5000"));
  EXPECT_EQ(dropped.state, HttpRequestState::Error);
  // A connection reset on the way gives no partial response, only the error.
  EXPECT_FALSE(dropped.hadResponse);
  EXPECT_EQ(dropped.error.socketErrno, ECONNRESET) << dropped.error.message;
  EXPECT_FALSE(dropped.error.message.empty());

  // Lets the kernel pick a port and closes it again, so that nothing listens there and the
  // connection is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  Outcome refused = Fetch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.txt");
  EXPECT_EQ(refused.state, HttpRequestState::Error);
  EXPECT_EQ(refused.error.socketErrno, ECONNREFUSED) << refused.error.message;
}

TEST_F(HttpRequestTest, AShortBodyIsAnError) {
  // The body ends before its announced length. The part that did arrive must not pass for a whole
  // answer.
  Outcome outcome = Fetch(faults_.Url("/wronglength/100"));
  EXPECT_EQ(outcome.state, HttpRequestState::Error);
  EXPECT_FALSE(outcome.hadResponse);
  EXPECT_NE(outcome.error.message.find("bytes remaining"), std::string::npos)
      << outcome.error.message;
}

TEST_F(HttpRequestTest, StallsAndSlowRequestsTimeOut) {
  Outcome stalled;
  {
    // The override has to last through the whole Fetch, and it ends before the second request,
    // which is then limited only by its own SetTimeout on top of the usual defaults.
    test::ScopedTransportDefaults quick(
        [](TransportDefaults& d) { d.stallTimeout = std::chrono::milliseconds(1000); });
    stalled = Fetch(faults_.Url("/stall"));
  }
  EXPECT_EQ(stalled.state, HttpRequestState::TimedOut);
  EXPECT_FALSE(stalled.hadResponse);

  Outcome silent = Fetch(faults_.Url("/silent"),
                         [](HttpRequest& r) { r.SetTimeout(std::chrono::milliseconds(300)); });
  EXPECT_EQ(silent.state, HttpRequestState::TimedOut);
  EXPECT_NE(silent.error.message.find("timed out"), std::string::npos) << silent.error.message;
}

TEST_F(HttpRequestTest, ADrippingServerEndsInATimeOutAndALargeDownloadIsNotCut) {
  // Two bytes a second passed the old low-speed limit of one byte a second for ever.
  Outcome dripped;
  {
    // At two bytes a second the 1000 bytes would take 500 seconds, so the request has to be ended
    // by the limit and not by the end of the body.
    test::ScopedTransportDefaults quick(
        [](TransportDefaults& d) { d.stallTimeout = std::chrono::milliseconds(2000); });
    dripped = Fetch(faults_.Url("/drip/1000/2"));
  }
  EXPECT_EQ(dripped.state, HttpRequestState::TimedOut) << dripped.error.message;
  EXPECT_FALSE(dripped.hadResponse);
  // Faster than the low-speed limit but longer than the whole-request limit: a body kept in
  // memory ends, the same body streamed (a download) arrives whole.
  test::ScopedTransportDefaults bounded(
      [](TransportDefaults& d) { d.requestTimeout = std::chrono::milliseconds(500); });
  // 60000 bytes at 40000 a second take about 1.5 seconds, three times the 500 ms allowed.
  Outcome inMemory = Fetch(faults_.Url("/drip/60000/40000"));
  EXPECT_EQ(inMemory.state, HttpRequestState::TimedOut) << inMemory.error.message;
  Outcome streamed =
      Fetch(faults_.Url("/drip/60000/40000"), [](HttpRequest& r) { r.UseStreaming(8192); });
  EXPECT_EQ(streamed.state, HttpRequestState::Finished) << streamed.error.message;
  // 60000 is no multiple of 8192: seven fragments make 57344, so the last 2656 bytes have to be
  // delivered too.
  EXPECT_EQ(streamed.streamed.size(), 60000u);
}

TEST_F(HttpRequestTest, AbortEndsTheRequestOnceAndDestructionSilencesIt) {
  Outcome queued;
  auto before = Start(faults_.Url("/silent"), queued);
  // Aborted before a single frame has been pumped. The end is still reported through OnFinished,
  // and once.
  before->Abort();
  ASSERT_TRUE(PumpUntil(world_, [&] { return queued.ended; }));
  EXPECT_EQ(queued.state, HttpRequestState::Aborted);
  EXPECT_EQ(queued.calls, 1);

  Outcome running;
  auto during = Start(faults_.Url("/stall"), running);
  // Waits for Processing so that the abort meets a request under way, unlike the one above.
  ASSERT_TRUE(PumpUntil(world_, [&] { return during->state() == HttpRequestState::Processing; }));
  during->Abort();
  ASSERT_TRUE(PumpUntil(world_, [&] { return running.ended; }));
  EXPECT_EQ(running.state, HttpRequestState::Aborted);

  Outcome destroyed;
  auto gone =
      Start(nginx_.Url("/big.bin"), destroyed, [](HttpRequest& r) { r.UseStreaming(4096); });
  // Progress shows that the transfer has begun, so there are callbacks for the destruction to
  // silence.
  ASSERT_TRUE(PumpUntil(world_, [&] { return !destroyed.progress.empty(); }));
  gone.reset();
  // Taken after the reset and compared again thirty frames later: an event still queued for the
  // dead request would raise one of them.
  const int calls = destroyed.calls;
  const auto reports = destroyed.progress.size();
  test::PumpFrames(world_, 30);
  EXPECT_EQ(destroyed.calls, calls);
  EXPECT_EQ(destroyed.progress.size(), reports);
}

TEST_F(HttpRequestTest, ParallelRequestsShareConnections) {
  constexpr int kRequests = 100;
  // Given its full size at once and never resized, because each request keeps a reference to its
  // element. Standing before the requests, it also outlives them.
  std::vector<Outcome> outcomes(kRequests);
  std::vector<std::unique_ptr<HttpRequest>> requests;
  // Sent in one go with no pumping in between, so the hundred requests compete for connections.
  for (auto& outcome : outcomes) requests.push_back(Start(nginx_.Url("/hello.txt"), outcome));
  ASSERT_TRUE(PumpUntil(world_, [&] {
    return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.ended; });
  }));
  long opened = 0;
  for (const auto& outcome : outcomes) {
    EXPECT_EQ(Text(outcome.response.data), "hello, world\n");
    opened += outcome.response.connectionsOpened;
  }
  // A hundred requests may open eight connections between them at most, so the others must go over
  // one that is already open.
  EXPECT_LE(opened, 8);
}

TEST_F(HttpRequestTest, BadAddressesFailClearly) {
  // Bad addresses fail the way a network error does, through OnFinished with state Error, and the
  // message must contain the given words. A ws address is a valid scheme but not one for an HTTP
  // request. The line break in the last address would start a header of its own if it were sent as
  // it stands.
  const struct {
    const char* url;
    const char* says;
  } cases[] = {
      {"ftp://127.0.0.1/file", "accepted: http, https, ws, wss"},
      {"ws://127.0.0.1/", "\"http://\" or \"https://\""},
      {"not a url", "absolute address"},
      {"http://:80/", "host name"},
      {"http://host:0/", "port"},
      {"http://host/a\r\nX-Evil: 1", "percent-encoded"},
  };
  for (const auto& c : cases) {
    Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.state, HttpRequestState::Error) << c.url;
    EXPECT_NE(outcome.error.message.find(c.says), std::string::npos)
        << c.url << ": " << outcome.error.message;
  }
}

TEST_F(HttpRequestTest, EndlessHeadersAndBodiesAreBounded) {
  // 1 << 20 is the 1048576 that the body's error message has to name. The override covers both
  // requests, and both must end in an error of their own, not in a time-out.
  test::ScopedTransportDefaults limits([](TransportDefaults& d) { d.maxMemoryBody = 1 << 20; });
  Outcome headers = Fetch(faults_.Url("/endlessheaders"));
  Outcome body = Fetch(faults_.Url("/endlessbody"));
  EXPECT_EQ(headers.state, HttpRequestState::Error);
  EXPECT_NE(headers.error.message.find("headers exceed the limit"), std::string::npos)
      << headers.error.message;
  EXPECT_EQ(body.state, HttpRequestState::Error);
  EXPECT_NE(body.error.message.find("body exceeds the limit of 1048576"), std::string::npos)
      << body.error.message;
}

// The same nginx over TLS, with a certificate issued by a CA made for the test. The CA and the
// folder are declared before the server, which needs their paths when it is built.
class HttpsRequestTest : public ::testing::Test {
 protected:
  HttpsRequestTest() { files_.Write("secret.txt", "over TLS"); }
  Outcome Fetch(const std::string& host, const std::string& caFile) {
    Outcome outcome;
    std::unique_ptr<HttpRequest> request;
    {
      // The override ends before the pumping starts, so the CA setting must have been taken over
      // by the time Send returns.
      test::ScopedTransportDefaults trust([&](TransportDefaults& d) { d.extraCaFile = caFile; });
      request = Start(nginx_.Url("/secret.txt", host), outcome);
    }
    EXPECT_TRUE(PumpUntil(world_, [&] { return outcome.ended; }));
    return outcome;
  }

  engine::World world_;
  test::TestCa ca_;
  test::TempFolder files_;
  test::NginxServer nginx_{files_.path().string(), ca_.certFile(), ca_.keyFile()};
};

TEST_F(HttpsRequestTest, TheTestCaIsTrustedOnlyThroughTheSetting) {
  Outcome accepted = Fetch("127.0.0.1", ca_.caFile());
  EXPECT_EQ(accepted.state, HttpRequestState::Finished) << accepted.error.message;
  EXPECT_EQ(Text(accepted.response.data), "over TLS");

  // The first request's override is over by now, so the trust it gave must not carry over to this
  // one.
  Outcome refused = Fetch("127.0.0.1", "");
  EXPECT_EQ(refused.state, HttpRequestState::Error);
  EXPECT_NE(refused.error.message.find("certificate"), std::string::npos) << refused.error.message;
}

// Three redirects side by side: TLS to TLS, TLS to plain, and plain to plain. Only the step down
// from TLS may fail; the plain pair shows that the plain server can be reached and that its
// redirects are followed.
TEST_F(HttpsRequestTest, ARedirectNeverLeavesTls) {
  test::FaultServer secure(ca_.certFile(), ca_.keyFile());
  test::FaultServer plain;
  test::ScopedTransportDefaults trust([&](TransportDefaults& d) { d.extraCaFile = ca_.caFile(); });
  Outcome toHttps;
  // The fault server takes the redirect's target from its own path, so the whole second address is
  // appended to the first.
  auto kept = Start(secure.Url("/redirectto/" + secure.Url("/status/200")), toHttps);
  Outcome toHttp;
  auto refused = Start(secure.Url("/redirectto/" + plain.Url("/status/200")), toHttp);
  Outcome plainToPlain;
  auto allowed = Start(plain.Url("/redirectto/" + plain.Url("/status/200")), plainToPlain);
  ASSERT_TRUE(
      PumpUntil(world_, [&] { return toHttps.ended && toHttp.ended && plainToPlain.ended; }));
  EXPECT_EQ(toHttps.state, HttpRequestState::Finished) << toHttps.error.message;
  EXPECT_EQ(toHttps.response.statusCode, 200);
  EXPECT_EQ(plainToPlain.response.statusCode, 200) << plainToPlain.error.message;
  EXPECT_EQ(toHttp.state, HttpRequestState::Error);
  // The redirect answer itself must not be passed on as if it were the response.
  EXPECT_FALSE(toHttp.hadResponse);
  EXPECT_NE(toHttp.error.message.find("http"), std::string::npos) << toHttp.error.message;
}

TEST_F(HttpsRequestTest, AHostNameMismatchIsRefused) {
  Outcome outcome = Fetch("localhost", ca_.caFile());
  EXPECT_EQ(outcome.state, HttpRequestState::Error);
  EXPECT_NE(outcome.error.message.find("localhost"), std::string::npos) << outcome.error.message;
}

}  // namespace
}  // namespace quill::transport
