/*
 * Takes a WebClientUnit through connecting, framing, receiving, failing and closing, mostly
 * against a local game server whose mode string picks how it behaves. The fixture holds a world,
 * one unit and a Journal; the unit's callbacks only fill the Journal, and they run while the test
 * pumps the world. So a test acts, pumps until a Journal counter or a log line moves, and then
 * asserts. Several tests pump some further frames before asserting, to give an unwanted second
 * callback the chance to show.
 */
#include "sockets/WebClientUnit.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "GameServer.h"
#include "engine/runtime/LogCapture.h"
#include "net/SocketType.h"

namespace quill::sockets {
namespace {

using net::SocketType_Room;

using test::PumpUntil;

std::shared_ptr<IPInfo> Address(int port, std::string host = "127.0.0.1") {
  auto info = std::make_shared<IPInfo>();
  info->ip = std::move(host);
  info->port = std::to_string(port);
  return info;
}

// A port nothing listens on: bound once by us and let go.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the empty initialiser, so the kernel picks a free one. getsockname
  // then reads back which it was, in network byte order, hence the ntohs on return.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Tally of what the unit reports. The callbacks capture this Journal by pointer, so it has to stay
// where it is while the unit can still call them.
struct Journal {
  int results = 0;
  bool lastResultConnected = false;
  int losses = 0;
  std::vector<std::shared_ptr<net::PacketInfo>> packets;

  void Attach(WebClientUnit& unit) {
    unit.SetSocketErrorCallBack([this](auto&) { ++losses; });
    unit.SetCbOnReceiveProto([this](const auto& packet) { packets.push_back(packet); });
  }
  WebClientUnit::UnitCallback OnResult() {
    return [this](const std::shared_ptr<WebClientUnit>& unit) {
      ++results;
      // Read inside the callback, so it keeps the state at the moment of the result even if the
      // server closes the connection soon after.
      lastResultConnected = unit->isConnect();
    };
  }
};

class WebClientUnitTest : public ::testing::Test {
 protected:
  std::unique_ptr<engine::World> world = test::SteppedWorld();
  std::shared_ptr<WebClientUnit> unit = std::make_shared<WebClientUnit>(SocketType_Room);
  Journal journal;

  // Waits for a result of either kind. A failed ASSERT here only leaves this helper, and a refused
  // connection is a result too, so tests that need a connection check lastResultConnected
  // themselves. The counter is not reset, so a second call in one test would not wait.
  void ConnectTo(const std::shared_ptr<IPInfo>& address) {
    journal.Attach(*unit);
    unit->BeginConnect(address, journal.OnResult());
    ASSERT_TRUE(PumpUntil(*world, [&] { return journal.results > 0; }));
  }
};

TEST_F(WebClientUnitTest, FramesEachPacketAsCommandIdThenBody) {
  auto server = test::StartGameServer("hex");
  engine::LogCapture log;
  ConnectTo(Address(server->port()));
  ASSERT_TRUE(journal.lastResultConnected);
  EXPECT_EQ(unit->connectState(), ConnectState::ConnectSuccess);
  // The id goes out as four bytes, lowest first: 258 is 0x0102, so 02 01 00 00, then the body aa
  // bb. The server in this mode answers with the hex of what it got, which the unit logs.
  unit->SendPacket(net::PacketInfo(258, 0, std::vector<std::uint8_t>{0xAA, 0xBB}, 1));
  // With no body at all the frame is just the four id bytes.
  unit->SendPacket(net::PacketInfo(258, 0, std::nullopt, 1));
  ASSERT_TRUE(
      PumpUntil(*world, [&] { return log.Count(engine::LogLevel::Info, "Text Message") >= 2; }));
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Info, "Text Message received from server: 02010000aabb"))
      << log.Text();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Text Message received from server: 02010000"));
  EXPECT_TRUE(journal.packets.empty()) << "a text message is only logged";
}

TEST_F(WebClientUnitTest, ALongTextMessageIsLoggedCutWithItsLength) {
  auto server = test::StartGameServer("hex");
  engine::LogCapture log;
  ConnectTo(Address(server->port()));
  ASSERT_TRUE(journal.lastResultConnected);
  unit->SendPacket(net::PacketInfo(258, 0, std::vector<std::uint8_t>(100000, 0xAB), 1));
  ASSERT_TRUE(PumpUntil(*world, [&] { return log.Count(engine::LogLevel::Info, "Text Message"); }));
  const std::string text = log.Text();
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Info, "Text Message received from server: 02010000abababab"));
  // The hex of 4 + 100000 bytes, cut to its start.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "abab... (200008 bytes in all)")) << text;
  // Bounds the whole captured log, so the full 200008 digits cannot have been written anywhere
  // else in it either.
  EXPECT_LT(text.size(), 2000u);
}

TEST_F(WebClientUnitTest, UnframesReceivedMessagesWithZerosIntact) {
  auto server = test::StartGameServer("echo", 4);  // first sends 00 01 02 03
  ConnectTo(Address(server->port()));
  ASSERT_TRUE(PumpUntil(*world, [&] { return journal.packets.size() == 1; }));
  // Lowest byte first, 00 01 02 03 reads as 0x03020100. The id uses up the four bytes, so the body
  // is present but empty, not missing.
  EXPECT_EQ(journal.packets[0]->CmdID, 0x03020100);
  ASSERT_TRUE(journal.packets[0]->PacketBytes);
  EXPECT_TRUE(journal.packets[0]->PacketBytes->empty());
  EXPECT_EQ(journal.packets[0]->SocketType, SocketType_Room);

  std::vector<std::uint8_t> big(1 << 20);
  // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, zero among them, so a
  // body cut at a zero byte would not compare equal.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // A negative id has to survive the trip through four raw bytes: -2 travels as fe ff ff ff.
  unit->SendPacket(net::PacketInfo(-2, 0, big, 1));
  ASSERT_TRUE(PumpUntil(*world, [&] { return journal.packets.size() == 2; }));
  EXPECT_EQ(journal.packets[1]->CmdID, -2);
  EXPECT_EQ(*journal.packets[1]->PacketBytes, big);
}

TEST_F(WebClientUnitTest, AServerCloseIsOneLossAndReleasesTheAddress) {
  auto server = test::StartGameServer("close");
  auto address = Address(server->port());
  ConnectTo(address);
  ASSERT_TRUE(journal.lastResultConnected);
  ASSERT_TRUE(PumpUntil(*world, [&] { return journal.losses > 0; }));
  // The first loss is already in; these frames would bring a second report of the same close.
  test::PumpFrames(*world, 10);
  EXPECT_EQ(journal.losses, 1);
  EXPECT_EQ(unit->connectState(), ConnectState::None);
  // The test shares the IPInfo with the unit, so it can see the mark cleared after the unit has
  // let go of its own pointer.
  EXPECT_FALSE(address->ipUsed);
  EXPECT_FALSE(unit->socketGroupIPInfo);
}

TEST_F(WebClientUnitTest, ARefusedUpgradeIsOneFailedResult) {
  auto server = test::StartGameServer("refuse");
  engine::LogCapture log;
  ConnectTo(Address(server->port()));
  test::PumpFrames(*world, 10);
  EXPECT_EQ(journal.results, 1);
  EXPECT_FALSE(journal.lastResultConnected);
  EXPECT_EQ(unit->connectState(), ConnectState::ConnectFail);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "WebSocket onError: ")) << log.Text();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "403")) << log.Text();
  // A connection that never opened is reported through the result callback alone, not as a loss.
  EXPECT_EQ(journal.losses, 0);
}

TEST_F(WebClientUnitTest, NobodyListeningIsOneFailedResult) {
  ConnectTo(Address(FreePort()));
  test::PumpFrames(*world, 5);
  EXPECT_EQ(journal.results, 1);
  EXPECT_FALSE(journal.lastResultConnected);
}

TEST_F(WebClientUnitTest, ABadPortReleasesTheAddressBeforeTheErrorGoesUp) {
  // Each is a near miss for a lenient parser: "80x" and " 80" would pass one that skips blanks or
  // stops at the first non-digit, and 65536 is one above the highest port.
  for (const char* port : {"", "80x", "-1", "65536", " 80"}) {
    auto address = Address(0);
    address->port = port;
    // Thrown straight out of BeginConnect, so the result callback stays uncalled. The same unit is
    // used for each port, so a throw must leave it ready for another attempt.
    EXPECT_THROW(unit->BeginConnect(address, journal.OnResult()), std::invalid_argument) << port;
    EXPECT_FALSE(address->ipUsed) << port;
  }
  EXPECT_EQ(journal.results, 0);
}

TEST_F(WebClientUnitTest, AHostThatWouldChangeTheAddressIsAFailedResult) {
  engine::LogCapture log;
  // Pasted in front of ":80", this host would end at the slash and push the port into the query.
  // Unlike a bad port, it is reported as a failed result, not thrown.
  ConnectTo(Address(80, "127.0.0.1/evil?x"));
  EXPECT_FALSE(journal.lastResultConnected);
  EXPECT_EQ(unit->connectState(), ConnectState::ConnectFail);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "连接服务器失败!!!")) << log.Text();
}

TEST_F(WebClientUnitTest, SendingWhileClosedSendsNothingAndCloseForgetsAll) {
  unit->SendPacket(net::PacketInfo(1, 0, std::nullopt, 1));  // no client: nothing
  auto server = test::StartGameServer("echo");
  auto address = Address(server->port());
  ConnectTo(address);
  EXPECT_TRUE(address->ipUsed);
  unit->Close();
  // Checked without pumping: Close has to take effect before it returns.
  EXPECT_FALSE(unit->isConnect());
  EXPECT_FALSE(address->ipUsed);
  unit->SendPacket(net::PacketInfo(1, 0, std::nullopt, 1));
  // An echo server would send back a packet that had slipped out, and these frames give it time to
  // arrive.
  test::PumpFrames(*world, 10);
  EXPECT_TRUE(journal.packets.empty());
  EXPECT_EQ(journal.losses, 0) << "a close of our own is no loss";
}

}  // namespace
}  // namespace quill::sockets
