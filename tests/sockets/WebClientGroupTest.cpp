/*
 * Tests the set of connections kept for one socket type: its address pool, its connect cycle and
 * what follows a loss. A cycle takes the group from WaitForAwake through StartConnect to
 * NormalUse, and a time-out or the loss of the last connection takes it back, except for the short
 * type. The group moves on only when its Update is called, so the helpers call it after each World
 * frame. Echoed packets come back through NetPacketCenter into received. Frames are 0.1 s of game
 * time, which makes the five-second time-out 50 frames.
 */
#include "sockets/WebClientGroup.h"

#include <gtest/gtest.h>

#include "GameServer.h"
#include "engine/runtime/LogCapture.h"
#include "sockets/NetPacketCenter.h"

namespace quill::sockets {
namespace {

using test::PumpUntil;

// Counts how often a connect cycle reports back and keeps the connection state seen at the last
// report. The callback holds this, so a Waiter must stay alive and in place for as long as the
// group may still call it.
struct Waiter {
  int calls = 0;
  bool connected = false;
  WebClientGroup::GroupCallback Callback() {
    return [this](const std::shared_ptr<WebClientGroup>& group) {
      ++calls;
      connected = group->isConnect();
    };
  }
};

class WebClientGroupTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the group goes while its World still stands.
  std::unique_ptr<engine::World> world = test::SteppedWorld();
  std::shared_ptr<WebClientGroup> group = std::make_shared<WebClientGroup>(SocketType_Room);
  std::vector<std::shared_ptr<net::PacketInfo>> received;

  void SetUp() override {
    // The script function gets only the parts of a packet, so one is put together again here; its
    // second argument is not among those parts and is filled with 0.
    NetPacketCenter::RegistLuaReceiveFunc([this](int cmd, int socket, const auto& body) {
      received.push_back(std::make_shared<net::PacketInfo>(cmd, 0, body, socket));
    });
  }
  // Steps frames (and the group, as the socket manager does) until done.
  bool Until(const std::function<bool()>& done) {
    return PumpUntil(*world, [&] {
      group->Update();
      return done();
    });
  }
  // Steps an exact amount of game time, for checks on time-outs and on things that must not
  // happen; Until stops after an unknown number of frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world->loop().Step();
      group->Update();
    }
  }
};

TEST_F(WebClientGroupTest, TwoAddressesTwoConnectionsEachPacketSentOnBoth) {
  auto a = test::StartGameServer("echo");
  auto b = test::StartGameServer("echo");
  group->AddIPToPool("127.0.0.1", std::to_string(a->port()));
  group->AddIPToPool("127.0.0.1", std::to_string(b->port()));
  group->SetAliveCount(2);
  Waiter waiter;
  group->BeginConnect(waiter.Callback());
  ASSERT_TRUE(Until([&] { return group->connectedCount() == 2; }));
  // One call for the whole cycle, not one for each of the two connections.
  EXPECT_EQ(waiter.calls, 1);
  EXPECT_TRUE(waiter.connected);
  EXPECT_EQ(group->status(), SocketGroupStatus::NormalUse);
  EXPECT_TRUE(group->ipPool()[0]->ipUsed && group->ipPool()[1]->ipUsed);

  // Sent on both connections and echoed by both servers, so one send gives two received packets.
  group->SendPacket(net::PacketInfo(77, 0, std::vector<std::uint8_t>{1}, 1));
  ASSERT_TRUE(Until([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0]->CmdID, 77);
  EXPECT_EQ(received[1]->CmdID, 77);
  EXPECT_EQ(group->lastPacketTimestamp(), 0);

  // A joining waiter while connected is told at once, and nothing new opens.
  Waiter late;
  group->BeginConnect(late.Callback());
  EXPECT_EQ(late.calls, 1);
  EXPECT_EQ(group->connectingCount(), 0u);
}

TEST_F(WebClientGroupTest, ARefusingAddressTimesOutAfterFiveSecondsAndIsTriedFirstNextTime) {
  auto refusing = test::StartGameServer("refuse");
  auto good = test::StartGameServer("echo");
  group->AddIPToPool("127.0.0.1", std::to_string(refusing->port()));
  group->AddIPToPool("127.0.0.1", std::to_string(good->port()));
  engine::LogCapture log;
  Waiter first, second;
  group->BeginConnect(first.Callback());
  group->BeginConnect(second.Callback());  // joins the running cycle
  EXPECT_EQ(group->status(), SocketGroupStatus::StartConnect);
  // Wait for the refusal to arrive, whatever real time it takes...
  ASSERT_TRUE(PumpUntil(*world, [&] { return group->connectingCount() == 0; }));
  // ...then step game time: 0.1 s a frame. The refusal left no second attempt.
  group->Update();
  int frames = 1;
  // The limit of 100 frames is 10 s of game time, twice the time-out, so a time-out that never
  // comes fails the checks below and does not hang the test.
  while (first.calls == 0 && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_FALSE(first.connected);
  EXPECT_EQ(group->status(), SocketGroupStatus::WaitForAwake);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "服务器连接超时 1")) << log.Text();
  EXPECT_FALSE(group->ipPool()[0]->ipUsed);
  // The next cycle tries the refusing address first again.
  group->BeginConnect(nullptr);
  EXPECT_TRUE(group->ipPool()[0]->ipUsed);
  EXPECT_FALSE(group->ipPool()[1]->ipUsed);
}

TEST_F(WebClientGroupTest, ALostConnectionIsRefilledOnTheFreedAddress) {
  auto a = test::StartGameServer("echo");
  auto b = test::StartGameServer("echo");
  group->AddIPToPool("127.0.0.1", std::to_string(a->port()));
  group->AddIPToPool("127.0.0.1", std::to_string(b->port()));
  group->SetAliveCount(2);
  group->BeginConnect(nullptr);
  ASSERT_TRUE(Until([&] { return group->connectedCount() == 2; }));
  // Stop the server behind A: its connection is lost, then refilled on A (B is in use).
  a.reset();  // the server behind A stops
  // Until updates the group before it looks at the count, so the replacement has already been
  // started when the count of 1 is seen. The other connection still holds, which keeps the group
  // in NormalUse.
  ASSERT_TRUE(Until([&] { return group->connectedCount() == 1; }));
  EXPECT_EQ(group->status(), SocketGroupStatus::NormalUse);
  EXPECT_EQ(group->connectingCount(), 1u) << "a new unit on the freed address";
  EXPECT_TRUE(group->ipPool()[0]->ipUsed);
}

TEST_F(WebClientGroupTest, LosingTheLastConnectionClosesAndReportsOnce) {
  int losses = 0;
  group->SetCbOnSocketError([&](auto&) { ++losses; });
  {
    // The server process ends with this block, and that is what breaks the connection.
    auto server = test::StartGameServer("echo");
    group->AddIPToPool("127.0.0.1", std::to_string(server->port()));
    group->BeginConnect(nullptr);
    ASSERT_TRUE(Until([&] { return group->isConnect(); }));
  }
  ASSERT_TRUE(Until([&] { return losses > 0; }));
  // More frames after the loss show that it is not reported again on later updates.
  Frames(5);
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(group->status(), SocketGroupStatus::WaitForAwake);
  EXPECT_FALSE(group->ipPool()[0]->ipUsed);
}

TEST_F(WebClientGroupTest, AShortGroupStaysInNormalUseWithoutConnections) {
  // Takes the place of the fixture's group; Until and Frames read the member each time, so they
  // step this one.
  group = std::make_shared<WebClientGroup>(SocketType_Short);
  int losses = 0;
  group->SetCbOnSocketError([&](auto&) { ++losses; });
  {
    auto server = test::StartGameServer("echo");
    group->AddIPToPool("127.0.0.1", std::to_string(server->port()));
    group->BeginConnect(nullptr);
    ASSERT_TRUE(Until([&] { return group->isConnect(); }));
  }
  ASSERT_TRUE(Until([&] { return group->connectedCount() == 0; }));
  Frames(5);
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(group->status(), SocketGroupStatus::NormalUse);
  EXPECT_FALSE(group->isConnect());
  Waiter waiter;
  // Because the status is still NormalUse, a new waiter is answered at once and no connection is
  // tried, although none is open.
  group->BeginConnect(waiter.Callback());
  EXPECT_EQ(waiter.calls, 1) << "told at once";
  EXPECT_EQ(group->connectingCount(), 0u);
}

TEST_F(WebClientGroupTest, AnEmptyPoolLogsAndTimesOut) {
  engine::LogCapture log;
  Waiter waiter;
  group->BeginConnect(waiter.Callback());
  // The empty pool is logged inside BeginConnect, but the waiter hears nothing until the time-out.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "没有可用ip用于链接... 1"));
  // 49 frames are 4.9 s, just short of the time-out, and two more make 5.1 s. The exact 5.0 s is
  // stepped over because repeated sums of 0.1 are not exact.
  Frames(49);
  EXPECT_EQ(waiter.calls, 0);
  Frames(2);
  EXPECT_EQ(waiter.calls, 1);
  EXPECT_FALSE(waiter.connected);
}

TEST_F(WebClientGroupTest, CloneCopiesOnlyThePool) {
  group->AddIPToPool("a", "1");
  group->AddIPToPool("b", "2");
  group->SetAliveCount(3);
  auto copy = group->Clone(SocketType_Bank);
  EXPECT_EQ(copy->socketType(), SocketType_Bank);
  ASSERT_EQ(copy->ipPool().size(), 2u);
  EXPECT_EQ(copy->ipPool()[1]->ip, "b");
  EXPECT_EQ(copy->ipPool()[1]->index, 1);
  // The copy has entries of its own, so marking an address as used in one group does not touch the
  // other. The connection count of 3 is not taken over and is back at 1.
  EXPECT_NE(copy->ipPool()[0], group->ipPool()[0]);
  EXPECT_EQ(copy->aliveCount(), 1);
}

}  // namespace
}  // namespace quill::sockets
