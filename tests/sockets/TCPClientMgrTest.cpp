/*
 * Drives the socket manager against local servers that echo or refuse, and checks when it makes a
 * group for a socket type, whom it tells about connects and losses, when it asks for the wait
 * overlay, and how scripts use it. Connecting and receiving advance only while frames are stepped
 * and the manager is updated, which Until does together. A send on an unconnected type is reported
 * without any frame.
 */
#include "sockets/TCPClientMgr.h"

#include <gtest/gtest.h>

#include "GameServer.h"
#include "engine/runtime/LogCapture.h"
#include "lua/Bind.h"
#include "lua/State.h"
#include "sockets/NetPacketCenter.h"

namespace quill::sockets {
namespace {

using test::PumpUntil;

class TCPClientMgrTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the World stands before Instance()
  // is called. Keep it first.
  std::unique_ptr<engine::World> world = test::SteppedWorld();
  TCPClientMgr& manager = TCPClientMgr::Instance();

  // The manager is updated before the condition is tested, so done() sees what this frame brought.
  bool Until(const std::function<bool()>& done) {
    return PumpUntil(*world, [&] {
      manager.Update();
      return done();
    });
  }
};

TEST_F(TCPClientMgrTest, GroupsAreMadeOnlyByTheCallsThatFillThem) {
  EXPECT_FALSE(manager.SocketConnected(SocketType_Bank));
  EXPECT_EQ(manager.GetGroup(SocketType_Bank), nullptr);
  // Closing, starting the heartbeat and sending must all accept a type that has no group, and must
  // not make one as a side effect.
  manager.CloseSocket(SocketType_Bank);
  manager.StartHeatBeat(SocketType_Bank);
  manager.SendPacket(1, SocketType_Bank, std::nullopt);
  EXPECT_EQ(manager.GetGroup(SocketType_Bank), nullptr);
  manager.AddIpToPool(SocketType_Bank, "127.0.0.1", "1");
  ASSERT_NE(manager.GetGroup(SocketType_Bank), nullptr);
  EXPECT_EQ(manager.GetGroup(SocketType_Bank)->status(), SocketGroupStatus::WaitForAwake);
}

TEST_F(TCPClientMgrTest, SendingOnAnUnconnectedTypeIsReportedOnce) {
  int errors = 0;
  manager.OnSocketHasError = [&](auto&) { ++errors; };
  manager.ClearIpPool(SocketType_Room);
  // No frame is stepped after this, so the report has to come from within SendPacket itself.
  manager.SendPacket(1, SocketType_Room, std::vector<int>{1001});
  EXPECT_EQ(errors, 1);
}

TEST_F(TCPClientMgrTest, ConnectResultsAreLoggedAndReplyIdsOpenTheWaitOverlay) {
  auto server = test::StartGameServer("echo");
  engine::LogCapture log;
  std::vector<std::pair<float, std::vector<int>>> overlays;
  TCPClientMgr::SetWaitOverlayStarter([&](float timeout, const std::vector<int>& ids) {
    overlays.push_back({timeout, ids});
  });
  int results = 0;
  manager.OnSocketConnectResult = [&](auto&) { ++results; };
  manager.AddIpToPool(SocketType_Room, "127.0.0.1", std::to_string(server->port()));
  manager.ConnectSocket(SocketType_Room, 1);
  manager.ConnectSocket(SocketType_Room, 1);  // joins the cycle: told once more
  ASSERT_TRUE(Until([&] { return results == 2; }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "开始链接Socket 1"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Socket 1 connect:True")) << log.Text();

  int echoed = 0;
  NetPacketCenter::RegistLuaReceiveFunc([&](int, int, const auto&) { ++echoed; });
  // An empty list of reply ids opens no overlay, while the two ids of the next call do. Both
  // packets are echoed, so two echoes stand against one overlay.
  manager.SendPacket(9, std::vector<std::uint8_t>{1, 0, 2}, SocketType_Room, std::vector<int>{});
  manager.SendPacket(9, SocketType_Room, std::vector<int>{1001, 1002});
  ASSERT_TRUE(Until([&] { return echoed == 2; }));
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays[0].first, 10.0f);
  EXPECT_EQ(overlays[0].second, (std::vector<int>{1001, 1002}));
  // The starter is set through a static function and refers to the local overlays, so it is taken
  // out before that vector goes.
  TCPClientMgr::SetWaitOverlayStarter(nullptr);

  // Destroying clears the callbacks and puts the group back to waiting, but the group itself and
  // its one address stay, ready for another connect.
  manager.OnDestroy();
  EXPECT_FALSE(manager.OnSocketConnectResult);
  EXPECT_FALSE(manager.OnSocketHasError);
  EXPECT_EQ(manager.GetGroup(SocketType_Room)->status(), SocketGroupStatus::WaitForAwake);
  EXPECT_EQ(manager.GetGroup(SocketType_Room)->ipPool().size(), 1u) << "pools remain";
}

TEST_F(TCPClientMgrTest, AFailedConnectIsLoggedFalse) {
  engine::LogCapture log;
  auto server = test::StartGameServer("refuse");
  manager.AddIpToPool(SocketType_Room, "127.0.0.1", std::to_string(server->port()));
  bool told = false;
  // Stays false if the result is a success, so the wait below ends only on a reported failure.
  manager.OnSocketConnectResult = [&](auto& group) { told = !group->isConnect(); };
  manager.ConnectSocket(SocketType_Room, 1);
  // A refusal is not passed on at once; the failure is told when the five-second time-out runs
  // out, about 50 frames.
  ASSERT_TRUE(Until([&] { return told; }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Socket 1 connect:False")) << log.Text();
}

TEST_F(TCPClientMgrTest, ScriptsConnectSendAndReceiveBodiesWithZeros) {
  auto server = test::StartGameServer("echo");
  lua::State state(std::make_shared<lua::ScriptLoader>());
  state.BindAll({"Sockets"});
  state.Start();
  // The script sends from inside its connect callback. The body is three bytes with a zero in the
  // middle, so the echo must give length 3 and second byte 0: "258/1/3/0". Both got and connected
  // are globals because the later DoString calls are separate chunks and could not see locals.
  state.DoString("port = '" + std::to_string(server->port()) + "'" + R"(
    got = {}
    NetPacketCenter.RegistLuaReceiveFunc(function(cmd, socket, body)
      got[#got + 1] = cmd .. "/" .. socket .. "/" .. #body .. "/" .. body:byte(2)
    end)
    local mgr = TCPClientMgr.Instance
    mgr.OnSocketConnectResult = function(group)
      connected = group.isConnect
      mgr:SendPacket(258, "\170\0\187", enSocketType.SocketType_Room, nil)
    end
    mgr:AddIpToPool(enSocketType.SocketType_Room, "127.0.0.1", port)
    mgr:ConnectSocket(enSocketType.SocketType_Room, 1)
  )");
  ASSERT_TRUE(Until([&] { return state.DoString("return #got")[0].As<int>() == 1; }));
  EXPECT_EQ(state.DoString("return got[1]")[0].As<std::string>(), "258/1/3/0");
  EXPECT_TRUE(state.DoString("return connected")[0].As<bool>());
  manager.OnDestroy();  // drops the script callbacks before the state goes
}

}  // namespace
}  // namespace quill::sockets
