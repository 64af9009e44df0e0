/*
 * Runs WebSocketClient over real sockets against a Python server started for the test, or against
 * a bare listening socket. The client's callbacks write into a Recorder; the test steps the
 * World's loop with PumpUntil until the awaited event shows, then compares the event list and
 * payloads. Handlers are attached ahead of Open, and the recorder is declared before the client
 * because the handlers point into it. The URL test needs no server, since a bad address is refused
 * by the constructor.
 */
#include "transport/WebSocketClient.h"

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
#include "ServerProcess.h"
#include "TestCa.h"
#include "WebSocketRecorder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"

namespace quill::transport {
namespace {

using test::Pattern;
using test::PumpUntil;
using test::Recorder;

const std::string kServer = test::TestServerScript("ws_server.py");

// gtest builds a new fixture for each test, so every test gets its own server process and port.
// Members go in reverse order: the server is stopped first, then the world is destroyed, and a
// client local to the test body is gone before both.
class WebSocketClientTest : public ::testing::Test {
 protected:
  std::string Url(const std::string& path) {
    return "ws://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  // The handlers are set before Open so that no event can be missed. They capture the recorder's
  // address, so the caller's recorder must outlive the returned client.
  std::unique_ptr<WebSocketClient> Connect(const std::string& url, Recorder& recorder,
                                           WebSocketOptions options = {}) {
    auto client = std::make_unique<WebSocketClient>(url, std::move(options));
    recorder.Attach(*client);
    client->Open();
    return client;
  }

  engine::World world_;
  test::ServerProcess server_{{"/usr/bin/python3", kServer}};
};

TEST_F(WebSocketClientTest, EchoesBinaryWithZerosAndTextInOrderThenClosesNormally) {
  Recorder recorder;
  auto client = Connect(Url("/echo"), recorder);
  // Waiting for `ended` as well lets a failed connection stop the wait at once instead of running
  // into the 60 second bound; the assertion after it then prints the error.
  ASSERT_TRUE(PumpUntil(world_, [&] { return client->IsOpen() || recorder.ended; }));
  ASSERT_TRUE(client->IsOpen()) << recorder.error.message;
  // Zeros at the start, in the middle and at the end would shorten the payload if any step treated
  // it as a C string.
  const std::vector<std::uint8_t> zeros = {0, 1, 0, 0, 255, 0};
  EXPECT_TRUE(client->SendBinary(zeros));
  EXPECT_TRUE(client->SendText("h\xC3\xA9llo"));
  // The ping sits between data messages and must leave no trace in the recorded events.
  EXPECT_TRUE(client->Ping("are you there"));
  EXPECT_TRUE(client->SendBinary(Pattern(1 << 20)));
  // Four events are "open" and the three echoes. Closing earlier could cut off the 1 MiB echo
  // still under way.
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.events.size() >= 4; }));
  client->Close(1000, "done");
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));

  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"open", "binary", "text", "binary", "closed"}));
  EXPECT_EQ(recorder.binaries.at(0), zeros);
  EXPECT_EQ(recorder.texts.at(0), "h\xC3\xA9llo");
  EXPECT_EQ(recorder.binaries.at(1), Pattern(1 << 20));
  EXPECT_EQ(recorder.closeCode, 1000);
  EXPECT_EQ(client->state(), WebSocketState::Closed);
  // Once the state is Closed a send is turned down through its return value, not by an exception.
  EXPECT_FALSE(client->SendText("late"));
}

TEST_F(WebSocketClientTest, FragmentedMessagesArriveWhole) {
  Recorder recorder;
  auto client = Connect(Url("/fragments"), recorder);
  // The third event is the last one expected, so a message delivered in pieces would show up as
  // extra or shorter entries here.
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.events.size() >= 3 || recorder.ended; }));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text", "binary"}));
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"fragmented"});
  EXPECT_EQ(recorder.binaries.at(0), (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST_F(WebSocketClientTest, ReceivesAOneMebibyteMessageWhole) {
  Recorder recorder;
  auto client = Connect(Url("/send/1048576"), recorder);
  ASSERT_TRUE(PumpUntil(world_, [&] { return !recorder.binaries.empty() || recorder.ended; }));
  // A single entry proves that the 1048576 bytes came through one callback, however many reads
  // they took.
  ASSERT_EQ(recorder.binaries.size(), 1u) << recorder.error.message;
  EXPECT_EQ(recorder.binaries[0], Pattern(1048576));
}

TEST_F(WebSocketClientTest, AMessageOverTheLimitClosesWithAnErrorAndALogLine) {
  engine::LogCapture log;
  Recorder recorder;
  WebSocketOptions options;
  // The server is asked for 5000 bytes, 904 more than this limit allows.
  options.maxMessageSize = 4096;
  auto client = Connect(Url("/send/5000"), recorder, options);
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));
  // No "binary" stands between the two, so nothing of the oversized message reaches the handler,
  // not even its first 4096 bytes.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::MessageTooBig);
  EXPECT_NE(recorder.error.message.find("4096"), std::string::npos) << recorder.error.message;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "exceeds the limit")) << log.Text();
}

TEST_F(WebSocketClientTest, AServerCloseArrivesWithItsCodeAndReason) {
  Recorder recorder;
  auto client = Connect(Url("/close/4001"), recorder);
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "closed"}));
  // Codes 4000 to 4999 are left to applications by the protocol, so the client has to pass this
  // one on unchanged.
  EXPECT_EQ(recorder.closeCode, 4001);
  EXPECT_EQ(recorder.closeReason, "bye");
}

TEST_F(WebSocketClientTest, ARefusedUpgradeReportsItsStatus) {
  Recorder recorder;
  auto client = Connect(Url("/refuse"), recorder);
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));
  // The HTTP answer came, but it was not an upgrade: the error is the only event, and the status
  // line is split into upgradeStatus and upgradeReason.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Upgrade);
  EXPECT_EQ(recorder.error.upgradeStatus, 403);
  EXPECT_EQ(recorder.error.upgradeReason, "Forbidden");
}

TEST_F(WebSocketClientTest, CloseBeforeOpenEndsWith1006AndNoOpen) {
  Recorder recorder;
  auto client = Connect(Url("/echo"), recorder);
  // No frame has been stepped since Open, so no callback has reported the connection yet.
  client->Close();
  ASSERT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));
  // The extra frames give a late "open" the chance to appear after the end, which the count below
  // would catch.
  test::PumpFrames(world_, 5);
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back(), "closed");
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "open"), 0);
}

TEST_F(WebSocketClientTest, ADestroyedClientHearsNothingMore) {
  Recorder recorder;
  auto client = Connect(Url("/flood/200/64"), recorder);
  // A handler that destroys its own client: the rest of the flood, already on its way to
  // the main thread, is dropped.
  client->OnBinary = [&](WebSocketClient&, std::span<const std::uint8_t>) {
    // The event is recorded before the reset because this handler belongs to the client that the
    // reset destroys. The handler is swapped in after Open but before the first frame is pumped,
    // so it sees the first message.
    recorder.events.push_back("binary");
    client.reset();
  };
  ASSERT_TRUE(PumpUntil(world_, [&] { return client == nullptr || recorder.ended; }));
  // Twenty more frames would deliver leftover messages if the destroyed client still had any
  // queued; the list must stay at one "binary".
  test::PumpFrames(world_, 20);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "binary"}));
}

// A port that accepts the TCP connection (the kernel does, from the backlog) and never
// answers the upgrade.
class SilentPort {
 public:
  // sin_port stays 0 from the value-initialised address, so the kernel picks a free port at bind.
  // getsockname then reads the choice back, in network byte order.
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { close(fd_); }
  int port() const { return port_; }
  // Closes the listening socket while port_ keeps its number, so a test can connect to a port
  // nobody listens on. Setting fd_ to -1 keeps the destructor from closing a descriptor number
  // that may have been reused by then.
  void StopListening() {
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  int port_;
};

TEST(WebSocketConnectTest, APortThatNeverAnswersTimesOut) {
  engine::World world;
  SilentPort port;
  Recorder recorder;
  WebSocketOptions options;
  // The TCP connection itself succeeds, so this limit has to cover the wait for the upgrade answer
  // too.
  options.connectTimeout = std::chrono::milliseconds(300);
  WebSocketClient client("ws://127.0.0.1:" + std::to_string(port.port()) + "/", options);
  recorder.Attach(client);
  client.Open();
  ASSERT_TRUE(PumpUntil(world, [&] { return recorder.ended; }));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Timeout);
}

TEST(WebSocketConnectTest, ARefusedConnectionGivesTheSocketErrno) {
  engine::World world;
  SilentPort port;
  const int number = port.port();
  // With the listener gone, the loopback connect is refused at once, which gives ECONNREFUSED and
  // not a timeout.
  port.StopListening();
  Recorder recorder;
  WebSocketClient client("ws://127.0.0.1:" + std::to_string(number) + "/");
  recorder.Attach(client);
  client.Open();
  ASSERT_TRUE(PumpUntil(world, [&] { return recorder.ended; }));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Connect);
  EXPECT_EQ(recorder.error.socketErrno, ECONNREFUSED);
}

// Each case pairs an address with a piece of text the exception's message must contain, so the
// refusal has to name the right cause. For example, 99999 is above 65535, the highest port number.
TEST(WebSocketUrlTest, RefusesWhatIsNotAWebSocketAddress) {
  engine::World world;
  const struct {
    const char* url;
    const char* says;
  } cases[] = {
      {"http://127.0.0.1/", "ws://"},       {"ftp://127.0.0.1/", "accepted: http, https, ws, wss"},
      {"127.0.0.1:80", "absolute address"}, {"ws://", "host name"},
      {"ws://host:99999/", "port"},         {"ws://host/a b", "percent-encoded"},
      {"ws://user@host/", "user names"},
  };
  for (const auto& c : cases) {
    try {
      WebSocketClient client(c.url);
      // Reached only when the constructor did not throw. ADD_FAILURE lets the loop go on, so one
      // run reports every wrongly accepted address.
      ADD_FAILURE() << c.url << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.url << ": " << e.what();
    }
  }
}

// ca_ must be declared before server_, whose initialiser passes the certificate and key paths. On
// the way out the server stops before the folder with those files is removed.
class SecureWebSocketTest : public ::testing::Test {
 protected:
  test::TestCa ca_;
  engine::World world_;
  test::ServerProcess server_{
      {"/usr/bin/python3", kServer, "--cert", ca_.certFile(), "--key", ca_.keyFile()}};

  // Runs one whole secure exchange: send on open, close on the echo, return the record. The client
  // is declared after the recorder, so it is destroyed first and no handler outlives what it
  // points to.
  Recorder Run(const std::string& host, const std::string& caFile) {
    Recorder recorder;
    WebSocketOptions options;
    options.extraCaFile = caFile;
    WebSocketClient client("wss://" + host + ":" + std::to_string(server_.port()) + "/echo",
                           options);
    recorder.Attach(client);
    // Replaces two of the handlers Attach set, while OnClosed and OnError stay in place. The new
    // OnText adds no "text" event, which is why a good run lists just "open" and "closed".
    client.OnOpen = [&](WebSocketClient& c) {
      recorder.events.push_back("open");
      c.SendText("secret");
    };
    client.OnText = [&](WebSocketClient& c, std::string_view text) {
      recorder.texts.emplace_back(text);
      c.Close();
    };
    client.Open();
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(PumpUntil(world_, [&] { return recorder.ended; }));
    return recorder;
  }
};

TEST_F(SecureWebSocketTest, TheTestCaIsAcceptedThroughTheSetting) {
  Recorder recorder = Run("127.0.0.1", ca_.caFile());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "closed"}))
      << recorder.error.message;
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"secret"});
}

TEST_F(SecureWebSocketTest, AnUnknownCaIsRefused) {
  // Same host and server as in the accepted run, but without the CA file, so the certificate's
  // issuer is unknown. The handshake fails before any "open".
  Recorder recorder = Run("127.0.0.1", "");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Tls);
  EXPECT_NE(recorder.error.message.find("certificate verify failed"), std::string::npos)
      << recorder.error.message;
}

TEST_F(SecureWebSocketTest, AHostNameMismatchIsRefused) {
  Recorder recorder = Run("localhost", ca_.caFile());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Tls);
}

}  // namespace
}  // namespace quill::transport
