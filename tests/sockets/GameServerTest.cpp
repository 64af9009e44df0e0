// The local game server (tools/game-server) as the sample and the load test use it: a
// log-in answered with a pb reply, room pushes heard once per open connection, in order.
#include <gtest/gtest.h>

#include <map>

#include "GameServer.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/TCPClientMgr.h"

namespace quill::sockets {
namespace {

using test::PumpUntil;

// The first varint field of a small protobuf message with that number, or -1.
long long VarintField(const std::vector<std::uint8_t>& body, int number) {
  std::size_t at = 0;
  auto varint = [&] {
    unsigned long long value = 0;
    for (int shift = 0; at < body.size(); shift += 7) {
      const std::uint8_t byte = body[at++];
      value |= static_cast<unsigned long long>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
    }
    return value;
  };
  while (at < body.size()) {
    const auto key = varint();
    if ((key & 7) == 0) {
      const auto value = varint();
      if (static_cast<int>(key >> 3) == number) return static_cast<long long>(value);
    } else if ((key & 7) == 2) {
      at += varint();
    } else {
      return -1;
    }
  }
  return -1;
}

TEST(GameServer, LogsInAndPushesTheRoomToEveryConnectionInOrder) {
  test::ServerProcess server({"/usr/bin/python3",
                              std::string(QUILL_SOURCE_DIR) + "/tools/game-server/game_server.py",
                              "--push-interval", "0.05"});
  auto world = test::SteppedWorld();
  TCPClientMgr& manager = TCPClientMgr::Instance();
  std::vector<std::vector<std::uint8_t>> replies;
  std::vector<long long> seqs;
  NetPacketCenter::RegistLuaReceiveFunc([&](int cmd, int, const std::vector<std::uint8_t>& body) {
    if (cmd == 1002) replies.push_back(body);
    if (cmd == 2001) seqs.push_back(VarintField(body, 1));
  });
  // The same server twice: two connections, as the sample keeps.
  manager.AddIpToPool(SocketType_Login, "127.0.0.1", std::to_string(server.port()));
  manager.AddIpToPool(SocketType_Login, "127.0.0.1", std::to_string(server.port()));
  manager.ConnectSocket(SocketType_Login, 2);
  auto pump = [&](const std::function<bool()>& done) {
    return PumpUntil(*world, [&] {
      manager.Update();
      return done();
    });
  };
  ASSERT_TRUE(pump([&] { return manager.GetGroup(SocketType_Login)->connectedCount() == 2; }));
  seqs.clear();  // from here on every push goes to both connections
  // LoginRequest{account = "ann"}: sent on both connections, so answered twice.
  manager.SendPacket(1001, std::vector<std::uint8_t>{0x0a, 3, 'a', 'n', 'n'}, SocketType_Login,
                     std::nullopt);
  ASSERT_TRUE(pump([&] { return replies.size() == 2 && seqs.size() >= 12; }));
  EXPECT_EQ(VarintField(replies[0], 1), -1) << "code 0 is left out, as proto3 does";
  EXPECT_GT(VarintField(replies[0], 3), 10000) << "a user id";
  // Every push since both were open came twice (the first and last heard may have been
  // on their way to one of them only).
  std::map<long long, int> heard;
  for (long long seq : seqs) ++heard[seq];
  const long long first = heard.begin()->first, last = heard.rbegin()->first;
  ASSERT_GE(last - first, 3);
  for (long long seq = first + 1; seq < last; ++seq) EXPECT_EQ(heard[seq], 2) << "seq " << seq;
  manager.OnDestroy();
}

}  // namespace
}  // namespace quill::sockets
