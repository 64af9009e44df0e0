/*
 * Records a live session to a log file, replays it without a server and compares what the scripts
 * saw both times; it also checks that malformed logs are refused with a useful message. Seen
 * collects connect results, losses and incoming packets as text stamped with the frame number. The
 * recording World is gone before the replaying one is made, so both runs count their frames from
 * the same start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameServer.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/TCPClientMgr.h"

namespace quill::sockets {
namespace {

using test::PumpUntil;

// What the scripts saw, each with its frame.
struct Seen {
  std::vector<std::string> events;

  // The three callbacks hold this, so a Seen has to outlive the World and manager it is attached
  // to; the tests declare it first.
  void Attach(TCPClientMgr& manager) {
    manager.OnSocketConnectResult = [this](const auto& group) {
      Add("connect " + std::to_string(group->socketType()) + " " +
          (group->isConnect() ? "ok" : "failed"));
    };
    manager.OnSocketHasError = [this](const auto& group) {
      Add("loss " + std::to_string(group->socketType()));
    };
    NetPacketCenter::RegistLuaReceiveFunc([this](int cmd, int socket, const auto& body) {
      Add("in " + std::to_string(socket) + " " + std::to_string(cmd) + " " +
          std::string(body.begin(), body.end()));
    });
  }
  void Add(const std::string& what) {
    // The frame is part of the text, so comparing two lists of strings compares the timing as well
    // as the content.
    events.push_back(std::to_string(engine::World::Current().time().frameCount) + ": " + what);
  }
};

class PacketLogTest : public ::testing::Test {
 protected:
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quill-packet-log-" + std::to_string(getpid()));
  std::string logPath = (folder / "session.log").string();

  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read, and each call replaces the earlier text.
  void WriteLog(const std::string& text) { std::ofstream(logPath) << text; }
};

TEST_F(PacketLogTest, ARecordedSessionReplaysAtItsFramesWithoutAServer) {
  Seen live;
  {
    auto server = test::StartGameServer("echo");
    auto world = test::SteppedWorld();
    TCPClientMgr& manager = TCPClientMgr::Instance();
    // Recording starts before anything connects, so that the connect result is in the log too.
    manager.RecordTo(logPath);
    live.Attach(manager);
    manager.AddIpToPool(SocketType_Login, "127.0.0.1", std::to_string(server->port()));
    manager.ConnectSocket(SocketType_Login, 1);
    // Returns false so that "step() || condition" updates the manager first and then still tests
    // the condition.
    auto step = [&] {
      manager.Update();
      return false;
    };
    ASSERT_TRUE(
        PumpUntil(*world, [&] { return step() || manager.SocketConnected(SocketType_Login); }));
    // The trailing zero byte shows that a body is kept by its length, in the log and in the event
    // text, and not cut at a zero.
    manager.SendPacket(7, std::vector<std::uint8_t>{'h', 'i', 0}, SocketType_Login, std::nullopt);
    ASSERT_TRUE(PumpUntil(*world, [&] { return step() || live.events.size() == 2; }));
    server.reset();  // the server goes away: a loss
    ASSERT_TRUE(PumpUntil(*world, [&] { return step() || live.events.size() == 3; }));
    manager.OnDestroy();
  }
  ASSERT_EQ(live.events.size(), 3u);

  Seen replayed;
  auto world = test::SteppedWorld();
  TCPClientMgr& manager = TCPClientMgr::Instance();
  manager.ReplayFrom(logPath);
  replayed.Attach(manager);
  manager.AddIpToPool(SocketType_Login, "127.0.0.1", "1");  // never connected to
  manager.ConnectSocket(SocketType_Login, 1);
  // Nothing is sent in this run: the reply comes from the log alone. The limit of 400 frames is 40
  // s of game time, so a missing event ends in a failed comparison and not in an endless loop.
  for (int i = 0; i < 400 && replayed.events.size() < 3; ++i) {
    world->loop().Step();
    manager.Update();
  }
  EXPECT_EQ(replayed.events, live.events);
  EXPECT_FALSE(manager.SocketConnected(SocketType_Login)) << "the loss was replayed too";
}

TEST_F(PacketLogTest, ABrokenLogIsRefusedWithItsLine) {
  auto world = test::SteppedWorld();
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "is empty"},
      {"{\"format\":\"other\"}\n", "not a packet log"},
      {"{\"format\":\"quill-packet-log\",\"version\":9}\n", "version 9"},
      {"{\"format\":\"quill-packet-log\",\"version\":1}\nnot json\n", ":2: not a JSON object"},
      {"{\"format\":\"quill-packet-log\",\"version\":1}\n"
       "{\"frame\":1,\"event\":\"in\",\"socket\":0,\"cmd\":1,\"body\":\"abc\"}\n",
       ":2: \"body\" has an odd number"},
      {"{\"format\":\"quill-packet-log\",\"version\":1}\n"
       "{\"frame\":5,\"event\":\"loss\",\"socket\":0}\n"
       "{\"frame\":4,\"event\":\"loss\",\"socket\":0}\n",
       ":3: frames go backwards"},
      {"{\"format\":\"quill-packet-log\",\"version\":1}\n"
       "{\"frame\":1,\"event\":\"jump\",\"socket\":0}\n",
       "not in, out, connect or loss"},
  };
  for (const Case& c : cases) {
    WriteLog(c.text);
    // Caught by hand because the message has to be inspected; EXPECT_THROW would check only the
    // type.
    try {
      TCPClientMgr::Instance().ReplayFrom(logPath);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TCPClientMgr::Instance().RecordTo((folder / "no" / "such" / "dir").string()),
               std::runtime_error);
}

}  // namespace
}  // namespace quill::sockets
