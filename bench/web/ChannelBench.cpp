// One 1 KiB message there and back on the operator channel (header, AES both ways, the
// receive queue and the pump every fourth frame) against the same bytes there and back on
// a bare WebSocket of the transport layer. Both talk to the same local server, which sends
// every message back unread, and both step frames as fast as they can (a manual clock), so
// the ratio is what the channel adds on the client.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "OperatorService.h"
#include "common/RatioReporter.h"
#include "engine/runtime/World.h"
#include "transport/WebSocketClient.h"
#include "web/WebHooks.h"
#include "web/WebSocketComponent.h"

namespace {

using namespace quill;

const std::vector<std::uint8_t> kBody(1024, 0x42);

test::OperatorService& Service() {
  static test::OperatorService service("", {"--raw-echo"});
  return service;
}

template <class Done>
void StepUntil(engine::World& world, Done done) {
  while (!done()) world.loop().Step();
}

void BM_ChannelRoundTrip(benchmark::State& state) {
  engine::World world;
  int received = 0;
  bool open = false;
  auto& hooks = web::WebHooks::Current();
  hooks.dispatchPacket = [&](quill::net::PacketInfo&) { ++received; };
  hooks.dispatchWeb = [&](int cmdId, const std::string&) { open = open || cmdId == 101003; };
  auto* channel = web::WebSocketComponent::Instance();
  channel->InitWebSocket("127.0.0.1", Service().port(), 0);
  StepUntil(world, [&] { return open; });
  for (auto _ : state) {
    const int before = received;
    channel->SendMsg(0x0102, kBody, true);
    StepUntil(world, [&] { return received != before; });
  }
  channel->CloseSocket();
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();

void BM_BareWebSocketRoundTrip(benchmark::State& state) {
  engine::World world;
  int received = 0;
  bool open = false;
  transport::WebSocketClient ws("ws://127.0.0.1:" + std::to_string(Service().port()) + "/");
  ws.OnOpen = [&](transport::WebSocketClient&) { open = true; };
  ws.OnBinary = [&](transport::WebSocketClient&, std::span<const std::uint8_t>) { ++received; };
  ws.Open();
  StepUntil(world, [&] { return open; });
  // The channel's 14 header bytes and AES padding travel too, so the bare message carries
  // as many bytes.
  const std::vector<std::uint8_t> bytes(14 + kBody.size() + 16, 0x42);
  for (auto _ : state) {
    const int before = received;
    ws.SendBinary(bytes);
    StepUntil(world, [&] { return received != before; });
  }
  ws.Close();
}
BENCHMARK(BM_BareWebSocketRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"channel round trip 1 KiB encrypted / bare WebSocket", "BM_ChannelRoundTrip/real_time",
        "BM_BareWebSocketRoundTrip/real_time", "none: reported"}});
}
