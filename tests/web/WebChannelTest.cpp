// The operator channel against the local operator service (plain WebSocket with the masked
// header) and against a port where nothing listens.
#include "web/WebChannel.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "TestCa.h"
#include "WebFixture.h"
#include "net/WebChannelCodec.h"
#include "transport/TransportSettings.h"

namespace quill::web {
namespace {

// A port of 127.0.0.1 that was free a moment ago: connections to it are refused.
int DeadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which makes bind pick a free one; getsockname then writes the chosen port
  // back into the address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class WebChannelTest : public test::WebFixture {
 protected:
  // Counts over the whole test, since delivered_ is not emptied here; a second opening therefore
  // shows as 2.
  int Count(int cmdId) const {
    int n = 0;
    for (const auto& d : delivered_) n += d.cmdId == cmdId;
    return n;
  }
};

// Only the value 1 selects TLS; 2 gives a plain connection just as 0 does.
TEST(WebChannelUri, StateOneIsTls) {
  EXPECT_EQ(WebChannel::UriFor("H", 443, 1), "wss://H:443");
  EXPECT_EQ(WebChannel::UriFor("H", 443, 0), "ws://H:443");
  EXPECT_EQ(WebChannel::UriFor("H", 443, 2), "ws://H:443");
}

// Starts a fresh plain service for each test. Tests that need a dead port, TLS arguments or no
// server use WebChannelTest directly.
class WebChannelServiceTest : public WebChannelTest {
 protected:
  test::OperatorService service_;
};

TEST_F(WebChannelServiceTest, MessagesGoBothWaysPlainAndEncrypted) {
  web_->InitWebSocket("127.0.0.1", service_.port(), 0);
  // Sending has to wait for the opened event, because a message sent on a channel that is not open
  // is dropped.
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 1; })) << log_.Text();
  const std::vector<std::uint8_t> body{'h', 'e', 'l', 'l', 'o'};
  web_->SendMsg(0x0102, body, false);
  web_->SendMsg(0x0103, body, true);
  ASSERT_TRUE(FramesUntil([&] { return packets_.size() == 2; })) << log_.Text();
  EXPECT_EQ(packets_[0].CmdID, 0x0102);
  EXPECT_EQ(packets_[0].PacketBytes, body);
  EXPECT_EQ(packets_[0].SocketType, 1);
  // The encrypted echo is handed on as it came: the first BufferSize bytes of the cipher.
  EXPECT_EQ(packets_[1].CmdID, 0x0103);
  // Encrypting the same body with the same key gives the same bytes again, so the expected cipher
  // can be computed here.
  const auto cipher = *web_->crypt.AesEncrypt(body, web_->crypt.AesKey());
  EXPECT_EQ(packets_[1].PacketBytes, std::vector<std::uint8_t>(cipher.begin(), cipher.begin() + 5));
  const auto stats = nlohmann::json::parse(test::Fetch(service_.base() + "test/stats").body);
  EXPECT_EQ(stats["stats"]["channel.message"], 2) << "the service read both, one decrypted";
}

TEST_F(WebChannelServiceTest, ABurstIsPumpedTenAtATimeEveryFourthFrame) {
  web_->InitWebSocket("127.0.0.1", service_.port(), 0);
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 1; }));
  // The component is paused while the burst arrives, so that all 25 wait in the queue
  // when the pumps begin.
  web_->SetEnabled(false);
  test::Fetch(service_.base() + "test/burst?count=25");
  ASSERT_TRUE(FramesUntil([&] { return web_->channel().pump().Count() == 25; })) << log_.Text();
  web_->SetEnabled(true);
  ASSERT_TRUE(FramesUntil([&] { return packets_.size() == 25; }));
  // Groups the packets by the frame that delivered them. The map sorts by frame number, so the
  // counts come out in time order and the gaps between frames are positive.
  std::map<std::int64_t, int> perFrame;
  for (auto frame : packetFrames_) ++perFrame[frame];
  std::vector<int> counts;
  std::vector<std::int64_t> frames;
  for (auto [frame, n] : perFrame) {
    counts.push_back(n);
    frames.push_back(frame);
  }
  EXPECT_EQ(counts, (std::vector<int>{10, 10, 5}));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1] - frames[0], 4);
  EXPECT_EQ(frames[2] - frames[1], 4);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(packets_[i].CmdID, i + 1);
}

TEST_F(WebChannelServiceTest, InitWebSocketAgainDropsTheEarlierClient) {
  web_->InitWebSocket("127.0.0.1", service_.port(), 0);
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 1; }));
  web_->InitWebSocket("127.0.0.1", service_.port(), 0);
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 2; }));
  test::Fetch(service_.base() + "test/burst?count=1");
  ASSERT_TRUE(FramesUntil([&] { return packets_.size() == 1; }));
  // Leaves time for a second copy: with a pump every fourth frame, 40 frames give about ten
  // chances to deliver one.
  Frames(40);
  EXPECT_EQ(packets_.size(), 1u) << "only one live connection hears the burst";
}

TEST_F(WebChannelServiceTest, BrokenMessagesFromTheServerAreLoggedAndDropped) {
  web_->InitWebSocket("127.0.0.1", service_.port(), 0);
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 1; }));
  struct Case {
    const char* kind;
    const char* logged;
  } cases[] = {{"short", "ProtocolHeader Error"},
               {"mark", "ProtocolHeader Error"},
               {"beyond", "ConvertPackage Error"},
               {"negative", "ConvertPackage Error"}};
  std::size_t expected = 0;
  for (const auto& c : cases) {
    // "short" and "mark" log the same text, as do "beyond" and "negative", so the check is on the
    // increase and not on the total.
    const std::size_t before = log_.Count(engine::LogLevel::Error, c.logged);
    test::Fetch(service_.base() + "test/bad?kind=" + c.kind);
    ++expected;
    // The good message follows the bad one, so once it has arrived the bad one has been handled
    // and its log line can be checked.
    ASSERT_TRUE(FramesUntil([&] { return packets_.size() == expected; })) << c.kind;
    EXPECT_EQ(log_.Count(engine::LogLevel::Error, c.logged), before + 1) << c.kind;
    EXPECT_EQ(packets_.back().CmdID, 7) << "only the good message that follows arrives";
    EXPECT_EQ(packets_.back().PacketBytes, (std::vector<std::uint8_t>{'o', 'k'}));
  }
  EXPECT_TRUE(web_->channel().IsOpen()) << "a bad message does not end the channel";
}

TEST_F(WebChannelTest, StateOneSpeaksTlsToAVerifiedServer) {
  test::TestCa ca;
  test::OperatorService service("", {"--cert", ca.certFile(), "--key", ca.keyFile()});
  auto defaults = transport::GetTransportDefaults();
  // The transport defaults are shared beyond this test, so the old ones are kept to be put back.
  const auto saved = defaults;
  defaults.extraCaFile = ca.caFile();
  transport::SetTransportDefaults(defaults);
  web_->InitWebSocket("127.0.0.1", service.port(), 1);
  // Kept in a variable and asserted later: a failing ASSERT_TRUE returns at once and would leave
  // the test CA in the defaults for later tests.
  const bool opened = FramesUntil([&] { return Count(WebChannel::kOpenedEvent) == 1; });
  if (opened) {
    web_->SendMsg(0x0104, {1, 2, 3}, true);
    EXPECT_TRUE(FramesUntil([&] { return packets_.size() == 1; }));
  }
  web_->CloseSocket();
  transport::SetTransportDefaults(saved);
  ASSERT_TRUE(opened) << log_.Text();
  EXPECT_EQ(packets_[0].CmdID, 0x0104);
  // Without the test CA the same server is refused: the check is real.
  web_->InitWebSocket("127.0.0.1", service.port(), 1);
  // Must come after InitWebSocket, which clears the flag. With it set, the refused certificate is
  // reported as a failed event instead of leading to quiet reconnects.
  web_->set_relogin(true);
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kFailedEvent) == 1; }));
}

TEST_F(WebChannelTest, ReconnectsBackOffOnTheSteppedClockAndStopAtClose) {
  web_->InitWebSocket("127.0.0.1", DeadPort(), 0);
  std::vector<double> waits;
  int attempts = web_->channel().connectAttempts();
  bool wasPending = false;
  std::vector<double> attemptTimes;
  ASSERT_TRUE(FramesUntil(
      [&] {
        auto& channel = web_->channel();
        // Records a wait only in the frame where a reconnect becomes pending. The clock has not
        // moved on yet, so the difference is the full delay.
        if (channel.reconnectAt() && !wasPending)
          waits.push_back(*channel.reconnectAt() - world_.time().unscaledTime);
        wasPending = channel.reconnectAt().has_value();
        if (channel.connectAttempts() != attempts) {
          attempts = channel.connectAttempts();
          attemptTimes.push_back(world_.time().unscaledTime);
        }
        return waits.size() == 6;
      },
      200000))
      << log_.Text();
  ASSERT_EQ(waits.size(), 6u);
  // Starts at the second step of ReconnectBackoff; its first delay, 0, leaves no wait to record.
  const double expected[] = {0.5, 1, 2, 4, 5, 5};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(waits[i], expected[i], 1e-9) << i;
  EXPECT_EQ(Count(WebChannel::kFailedEvent), 0) << "the scripts are not told";

  // The sixth wait, 5 s long, is still pending here, so closing has to cancel a reconnect that is
  // already scheduled.
  web_->CloseSocket();
  const int before = web_->channel().connectAttempts();
  Frames(400);  // more than the longest wait on the 1/60 s clock
  EXPECT_EQ(web_->channel().connectAttempts(), before);
  EXPECT_FALSE(web_->channel().reconnectPending());
}

TEST_F(WebChannelTest, ReloginReportsTheErrorOnceAndEmptiesTheQueue) {
  web_->InitWebSocket("127.0.0.1", DeadPort(), 0);
  web_->set_relogin(true);
  // Paused, so that no pump hands the waiting packet on before the error empties the queue.
  web_->SetEnabled(false);
  web_->channel().pump().Push(net::PacketInfo{9, 1, {}, 1});
  ASSERT_TRUE(FramesUntil([&] { return Count(WebChannel::kFailedEvent) == 1; })) << log_.Text();
  web_->SetEnabled(true);
  EXPECT_FALSE(web_->relogin());
  EXPECT_EQ(web_->channel().pump().Count(), 0);
  const int attempts = web_->channel().connectAttempts();
  Frames(60);
  EXPECT_EQ(web_->channel().connectAttempts(), attempts) << "no reconnect";
  EXPECT_EQ(Count(WebChannel::kFailedEvent), 1);
  EXPECT_TRUE(packets_.empty());
  // InitWebSocket clears relogin: the next error reconnects again.
  web_->InitWebSocket("127.0.0.1", DeadPort(), 0);
  ASSERT_TRUE(FramesUntil([&] { return web_->channel().connectAttempts() >= attempts + 2; }));
  EXPECT_EQ(Count(WebChannel::kFailedEvent), 1);
}

TEST_F(WebChannelTest, BadMessagesAreLoggedAndDropped) {
  EXPECT_THROW(web_->ConvertPackage({1, 2, 3}), std::runtime_error);
  try {
    web_->ConvertPackage(std::vector<std::uint8_t>(14, 0));
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ProtocolHeader Error");
  }
  const auto ok = *net::WebChannelCodec::Encode(4, std::vector<std::uint8_t>{}, false, web_->crypt);
  EXPECT_EQ(web_->ConvertPackage(ok).PacketBytes, std::vector<std::uint8_t>{});
}

TEST_F(WebChannelTest, SendOnAClosedChannelSendsNothing) {
  // The first send comes before any InitWebSocket, the second while the connection to the dead
  // port is not open; neither may fail or open the channel.
  web_->SendMsg(1, {1, 2}, false);
  web_->InitWebSocket("127.0.0.1", DeadPort(), 0);
  web_->SendMsg(1, {1, 2}, true);
  EXPECT_FALSE(web_->channel().IsOpen());
}

}  // namespace
}  // namespace quill::web
