/*
 * Checks how a packet travels by its command number: first to the listeners registered for that
 * command, in order, then to the one script function. Web results and the map between commands and
 * packet types have paths of their own. The registry belongs to the current World, so each test
 * makes a World before it registers anything. No socket is involved: packets go straight into
 * MessageDispatch, which calls back before it returns, so results can be checked on the next line.
 */
#include "sockets/NetPacketCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/World.h"

namespace quill::sockets {
namespace {

std::shared_ptr<net::PacketInfo> Packet(int cmd, std::vector<std::uint8_t> body = {},
                                        int type = 1) {
  return std::make_shared<net::PacketInfo>(cmd, 0, std::move(body), type);
}

TEST(NetPacketCenter, HostListenersInOrderThenTheScriptFunction) {
  engine::World world;
  std::vector<std::string> calls;
  int a = 0, b = 0;
  // The ints only lend their addresses. A listener is known by its target and tag, so a and b make
  // two different listeners for command 7.
  NetPacketCenter::RegisterRequest(
      7, PacketListener(&a, nullptr, [&](auto&) { calls.push_back("a"); }));
  NetPacketCenter::RegisterRequest(
      7, PacketListener(&b, nullptr, [&](auto&) { calls.push_back("b"); }));
  NetPacketCenter::RegistLuaReceiveFunc(
      [&](int cmd, int socket, const std::vector<std::uint8_t>& body) {
        calls.push_back("script " + std::to_string(cmd) + "/" + std::to_string(socket) + "/" +
                        std::to_string(body.size()));
      });
  NetPacketCenter::MessageDispatch(Packet(7, {1, 2}, 2));
  NetPacketCenter::MessageDispatch(Packet(8));  // no listener: the script function only
  NetPacketCenter::MessageDispatch(nullptr);    // ignored
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "script 7/2/2", "script 8/1/0"}));
}

TEST(NetPacketCenter, UnregisterRemovesOneOccurrenceOfAnEqualListener) {
  engine::World world;
  int calls = 0;
  int target = 0;
  static const char kTag = 0;
  PacketListener listener(&target, &kTag, [&](auto&) { ++calls; });
  NetPacketCenter::RegisterRequest(7, listener);
  NetPacketCenter::RegisterRequest(7, listener);
  // The callback here is null and the entry is still found, so equality rests on target and tag
  // alone. One of the two equal entries goes, which leaves one call for the packet below.
  NetPacketCenter::UnRegisterRequest(7, PacketListener(&target, &kTag, nullptr));
  NetPacketCenter::MessageDispatch(Packet(7));
  EXPECT_EQ(calls, 1);
  NetPacketCenter::UnRegisterRequest(7, listener);
  ASSERT_NE(NetPacketCenter::GetPacketRegister(7), nullptr) << "the entry stays, empty";
  EXPECT_TRUE(NetPacketCenter::GetPacketRegister(7)->empty());
  EXPECT_EQ(NetPacketCenter::GetPacketRegister(9), nullptr);
}

TEST(NetPacketCenter, AListenerAddedDuringDispatchHearsOnlyLaterPackets) {
  engine::World world;
  int late = 0;
  int target = 0;
  NetPacketCenter::RegisterRequest(3, PacketListener(&target, nullptr, [&](auto&) {
                                     NetPacketCenter::RegisterRequest(
                                         3, PacketListener(&late, nullptr, [&](auto&) { ++late; }));
                                   }));
  NetPacketCenter::MessageDispatch(Packet(3));
  EXPECT_EQ(late, 0);
  // The first listener adds another on every packet. This second packet runs the one added by the
  // first and adds one more that must wait for a third, so late is 1 and not 2.
  NetPacketCenter::MessageDispatch(Packet(3));
  EXPECT_EQ(late, 1);
}

TEST(NetPacketCenter, WebResultsNeedATextAndTestGoesToTheScriptFunction) {
  engine::World world;
  std::vector<std::string> web;
  NetPacketCenter::RegistLuaReceiveFuncWeb(
      [&](int id, const std::string& text) { web.push_back(std::to_string(id) + ":" + text); });
  // A missing text is dropped, while an empty one is still a result and arrives as "5:".
  NetPacketCenter::MessageDispatchWeb(5, std::nullopt);
  NetPacketCenter::MessageDispatchWeb(5, std::string());
  EXPECT_EQ(web, (std::vector<std::string>{"5:"}));

  int seenCmd = 0, seenSocket = 0;
  NetPacketCenter::RegistLuaReceiveFunc([&](int cmd, int socket, const auto&) {
    seenCmd = cmd;
    seenSocket = socket;
  });
  NetPacketCenter::test({1});
  EXPECT_EQ(seenCmd, 55555);
  EXPECT_EQ(seenSocket, 1);
}

TEST(NetPacketCenter, ReflectionMapsBothWaysPerChannelAndOverwrites) {
  engine::World world;
  struct LoginReply {};
  struct RoomState {};
  NetPacketCenter::AddReflect<LoginReply>(100, SocketType_Login);
  // Overwriting must also drop the way back from LoginReply to 100, or the lookup below would
  // still succeed. A failed lookup leaves cmd at its starting -1.
  NetPacketCenter::AddReflect<RoomState>(100, SocketType_Login);  // overwrites command 100
  int cmd = -1, sub = -1;
  EXPECT_FALSE(NetPacketCenter::GetPacketID(LoginReply{}, cmd, sub, SocketType_Login));
  EXPECT_EQ(cmd, -1);
  EXPECT_TRUE(NetPacketCenter::GetPacketID(RoomState{}, cmd, sub, SocketType_Login));
  EXPECT_EQ(cmd, 100);
  EXPECT_EQ(sub, -1);
  EXPECT_EQ(NetPacketCenter::GetPacketType(100, 0, SocketType_Login), typeid(RoomState));
  EXPECT_FALSE(NetPacketCenter::GetPacketType(100, 0, SocketType_Room));
  NetPacketCenter::RemoveReflect(100, SocketType_Login);
  NetPacketCenter::RemoveReflect(100, SocketType_Bank);  // never registered: ignored
  EXPECT_FALSE(NetPacketCenter::GetPacketType(100, 0, SocketType_Login));
  EXPECT_EQ(Packet(101, {}, 2)->ToString(), "Cmd:101.Socket:2");
}

TEST(NetPacketCenter, EachWorldHasItsOwnRegistry) {
  int calls = 0;
  {
    // This World ends at the closing brace, before the second is made, and its script function
    // must go with it.
    engine::World first;
    NetPacketCenter::RegistLuaReceiveFunc([&](int, int, const auto&) { ++calls; });
  }
  engine::World second;
  NetPacketCenter::MessageDispatch(Packet(1));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quill::sockets
