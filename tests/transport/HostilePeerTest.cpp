// WebSocket peers that stop talking or never read, against a hostile server of our own
// (tools/testservers/hostile_ws_server.py): the connection ends on the loss path within the
// close time-out, the outgoing queue is bounded, and a consumer can stop and resume reading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LocalServers.h"
#include "Pump.h"
#include "ServerProcess.h"
#include "WebSocketRecorder.h"
#include "engine/runtime/World.h"
#include "transport/WebSocketClient.h"

namespace quill::transport {
namespace {

using test::PumpUntil;
using test::Recorder;

class HostilePeerTest : public ::testing::Test {
 protected:
  std::unique_ptr<WebSocketClient> Connect(const std::string& path, Recorder& recorder,
                                           WebSocketOptions options = {}) {
    auto client = std::make_unique<WebSocketClient>(
        "ws://127.0.0.1:" + std::to_string(server_.port()) + path, std::move(options));
    recorder.Attach(*client);
    client->Open();
    return client;
  }

  engine::World world_;
  test::ServerProcess server_{{"/usr/bin/python3", test::TestServerScript("hostile_ws_server.py")}};
};

TEST_F(HostilePeerTest, APeerThatBreaksTheProtocolAndKeepsTheConnectionIsReportedLost) {
  Recorder recorder;
  WebSocketOptions options;
  options.closeTimeout = std::chrono::milliseconds(300);
  auto client = Connect("/violate", recorder, options);
  // Beast answers the reserved opcode with close 1002 and waited for the TCP end for ever.
  ASSERT_TRUE(PumpUntil(
      world_, [&] { return recorder.ended; }, std::chrono::seconds(20)));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::Network);
  EXPECT_FALSE(client->IsOpen());
}

TEST_F(HostilePeerTest, OurCloseToAPeerThatNeverAnswersEndsWithinTheCloseTimeout) {
  Recorder recorder;
  WebSocketOptions options;
  options.closeTimeout = std::chrono::milliseconds(300);
  auto client = Connect("/silentclose", recorder, options);
  ASSERT_TRUE(PumpUntil(world_, [&] { return client->IsOpen() || recorder.ended; }));
  client->Close(1000, "bye");
  ASSERT_TRUE(PumpUntil(
      world_, [&] { return recorder.ended; }, std::chrono::seconds(20)));
  EXPECT_EQ(recorder.events.back(), "closed");
  EXPECT_EQ(client->state(), WebSocketState::Closed);
}

TEST_F(HostilePeerTest, SendingToAPeerThatNeverReadsIsBoundedAndEndsTheConnection) {
  Recorder recorder;
  WebSocketOptions options;
  options.maxSendQueue = 8u << 20;
  auto client = Connect("/deaf", recorder, options);
  ASSERT_TRUE(PumpUntil(world_, [&] { return client->IsOpen() || recorder.ended; }));
  // A megabyte a frame (the queue grew to 445 MB this way, with no error).
  const std::vector<std::uint8_t> megabyte(1u << 20, 7);
  int accepted = 0;
  bool refused = false;
  ASSERT_TRUE(PumpUntil(world_, [&] {
    if (!refused && client->IsOpen()) {
      if (client->SendBinary(megabyte))
        ++accepted;
      else
        refused = true;
    }
    return recorder.ended;
  }));
  EXPECT_TRUE(refused);
  // What the kernel's buffers took, plus the queue's own limit.
  EXPECT_LT(accepted, 64) << accepted;
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "error"}));
  EXPECT_EQ(recorder.error.kind, WebSocketErrorKind::SendQueueFull);
  EXPECT_NE(recorder.error.message.find("8388608"), std::string::npos) << recorder.error.message;
  EXPECT_FALSE(client->SendBinary(megabyte));
}

TEST_F(HostilePeerTest, AConsumerThatFallsBehindStopsTheReadingAndResumesIt) {
  constexpr int kMessages = 20000;  // 20 MiB: more than the sockets' buffers hold
  Recorder recorder;
  auto client = Connect("/flood/" + std::to_string(kMessages), recorder);
  client->OnOpen = [&](WebSocketClient& c) {
    recorder.events.push_back("open");
    c.PauseReceiving();
  };
  ASSERT_TRUE(PumpUntil(world_, [&] { return client->receivingPaused() || recorder.ended; }));
  test::PumpFrames(world_, 50);
  const std::size_t whilePaused = recorder.binaries.size();
  test::PumpFrames(world_, 100);
  EXPECT_EQ(recorder.binaries.size(), whilePaused);  // nothing read meanwhile
  EXPECT_LT(whilePaused, static_cast<std::size_t>(kMessages));
  client->ResumeReceiving();
  ASSERT_TRUE(PumpUntil(world_, [&] { return !recorder.texts.empty() || recorder.ended; }));
  ASSERT_EQ(recorder.binaries.size(), static_cast<std::size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) {  // all of them, in order
    const auto& m = recorder.binaries[static_cast<std::size_t>(i)];
    ASSERT_EQ((m[0] << 24) | (m[1] << 16) | (m[2] << 8) | m[3], i);
  }
  EXPECT_EQ(recorder.texts, std::vector<std::string>{"done"});
  // Closing while paused still ends with OnClosed.
  client->PauseReceiving();
  client->Close();
  ASSERT_TRUE(PumpUntil(
      world_, [&] { return recorder.ended; }, std::chrono::seconds(20)));
  EXPECT_EQ(recorder.events.back(), "closed");
}

}  // namespace
}  // namespace quill::transport
