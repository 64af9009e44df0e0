// Packets from the local game server into a Lua receive function, through the unit, the
// group and NetPacketCenter, against a plain Beast client on the same server that only
// counts the same messages; and one packet's round trip from TCPClientMgr.SendPacket to
// the Lua receive function, against Beast's write and read of the same packet.
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "ServerProcess.h"
#include "common/RatioReporter.h"
#include "engine/frame/ManualClock.h"
#include "engine/runtime/World.h"
#include "lua/Bind.h"
#include "lua/State.h"
#include "sockets/TCPClientMgr.h"

namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

constexpr int kFloodCount = 2000;
constexpr int kFloodSize = 64;

quill::test::ServerProcess& Server() {
  static quill::test::ServerProcess server(
      {"/usr/bin/python3", std::string(QUILL_SOURCE_DIR) + "/tools/game-server/game_server.py",
       "--push-interval", "0"});
  return server;
}

std::vector<std::uint8_t> Packet(std::int32_t cmd, const std::vector<std::uint8_t>& body = {}) {
  std::vector<std::uint8_t> bytes(4 + body.size());
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(std::uint32_t(cmd) >> (8 * i));
  std::copy(body.begin(), body.end(), bytes.begin() + 4);
  return bytes;
}

std::vector<std::uint8_t> FloodRequest() {
  std::vector<std::uint8_t> body(8);
  const std::uint32_t count = kFloodCount, size = kFloodSize;
  std::memcpy(body.data(), &count, 4);
  std::memcpy(body.data() + 4, &size, 4);
  return body;
}

// The client as a game runs it: one World, the socket manager, a Lua receive function.
// Frames are stepped as fast as they go (a game's frame pacing is not what is measured),
// each a millisecond of game time, so that the 5-second connect time-out is 5000 frames.
struct Client {
  quill::engine::World world{std::make_unique<quill::engine::ManualClock>(0.001)};
  quill::lua::State lua{std::make_shared<quill::lua::ScriptLoader>()};
  quill::sockets::TCPClientMgr& manager = quill::sockets::TCPClientMgr::Instance();

  Client() {
    lua.BindAll({"Sockets"});
    lua.Start();
    lua.DoString(R"(
      received = 0
      NetPacketCenter.RegistLuaReceiveFunc(function(cmd, socket, body) received = received + 1 end)
    )");
    manager.AddIpToPool(quill::sockets::SocketType_Room, "127.0.0.1",
                        std::to_string(Server().port()));
    manager.ConnectSocket(quill::sockets::SocketType_Room, 1);
    while (!manager.SocketConnected(quill::sockets::SocketType_Room)) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~Client() { manager.OnDestroy(); }
  void Frame() {
    world.loop().Step();
    manager.Update();
  }
  int Received() { return lua.DoString("return received")[0].As<int>(); }
  // Steps frames until the count reaches `target`, yielding between frames as a real
  // frame loop sleeps between frames.
  void FramesUntil(int target) {
    while (Received() < target) {
      Frame();
      std::this_thread::yield();
    }
  }
};

struct BeastClient {
  boost::asio::io_context io;
  beast::websocket::stream<tcp::socket> ws{io};

  BeastClient() {
    tcp::resolver resolver(io);
    boost::asio::connect(ws.next_layer(),
                         resolver.resolve("127.0.0.1", std::to_string(Server().port())));
    ws.handshake("127.0.0.1", "/");
    ws.binary(true);
  }
  void Send(const std::vector<std::uint8_t>& bytes) { ws.write(boost::asio::buffer(bytes)); }
  void Read() {
    beast::flat_buffer buffer;
    ws.read(buffer);
  }
};

void BM_Flood_IntoLua(benchmark::State& state) {
  Client client;
  int target = 0;
  for (auto _ : state) {
    client.manager.SendPacket(9003, FloodRequest(), quill::sockets::SocketType_Room, std::nullopt);
    target += kFloodCount;
    client.FramesUntil(target);
  }
  state.SetItemsProcessed(state.iterations() * kFloodCount);
}

void BM_Flood_BeastCountsOnly(benchmark::State& state) {
  BeastClient client;
  for (auto _ : state) {
    client.Send(Packet(9003, FloodRequest()));
    for (int i = 0; i < kFloodCount; ++i) client.Read();
  }
  state.SetItemsProcessed(state.iterations() * kFloodCount);
}

void BM_RoundTrip_SendPacketToLua(benchmark::State& state) {
  Client client;
  int target = 0;
  for (auto _ : state) {
    client.manager.SendPacket(1003, std::vector<std::uint8_t>{1, 2, 3},
                              quill::sockets::SocketType_Room, std::nullopt);
    client.FramesUntil(++target);
  }
}

void BM_RoundTrip_Beast(benchmark::State& state) {
  BeastClient client;
  const auto ping = Packet(1003, {1, 2, 3});
  for (auto _ : state) {
    client.Send(ping);
    client.Read();
  }
}

BENCHMARK(BM_Flood_IntoLua)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flood_BeastCountsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_SendPacketToLua)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTrip_Beast)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quill::bench::RatioReporter reporter({
      {"flood time, server -> Lua vs Beast counting (throughput ratio is the inverse)",
       "BM_Flood_IntoLua/real_time", "BM_Flood_BeastCountsOnly/real_time",
       "1.43x or less (at least 0.7x the throughput)"},
      {"round trip, SendPacket -> Lua vs Beast", "BM_RoundTrip_SendPacketToLua/real_time",
       "BM_RoundTrip_Beast/real_time", "none: reported"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  return 0;
}
