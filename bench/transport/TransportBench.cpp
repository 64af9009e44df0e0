// The transport's throughput against bare clients in the same run:
// - 2,000 small files from a local nginx through HttpRequestMgr into files, against the curl
//   command fetching the same URLs one after another over one kept-alive connection
//   (target: 1.5x);
// - WebSocket messages of 64 bytes and 64 KiB from a local Beast server, received through
//   WebSocketClient (events delivered by frames of the fixed clock) against a bare Beast
//   client reading the same stream (target: our throughput at least 0.8x the bare one's,
//   so a time ratio of at most 1.25x);
// - echo round trips of 64 bytes, each waiting for the frame's delivery point (no target).

#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LocalServers.h"
#include "common/RatioReporter.h"
#include "engine/runtime/World.h"
#include "transport/WebSocketClient.h"
#include "update/HttpRequestMgr.h"

namespace {

using namespace quill;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr int kFiles = 2000;

// --- HTTP ------------------------------------------------------------------------------

struct FileSite {
  FileSite() {
    for (int i = 0; i < kFiles; ++i) {
      files.Write("f" + std::to_string(i) + ".txt", std::string(512 + i % 512, 'a' + i % 26));
    }
  }
  std::string Url(int i) const { return nginx.Url("/f" + std::to_string(i) + ".txt"); }

  test::TempFolder files;
  test::NginxServer nginx{files.path().string()};
};

FileSite& Site() {
  static FileSite site;
  return site;
}

// Frames back to back on the fixed clock, giving the processor up between them as a real
// frame loop does, so the loop does not compete with the I/O threads it waits for.
void StepUntil(engine::World& world, const std::function<bool()>& done) {
  while (!done()) {
    world.loop().Step();
    std::this_thread::yield();
  }
}

void BM_HttpRequestMgrFiles(benchmark::State& state) {
  FileSite& site = Site();
  engine::World world;
  test::TempFolder out;
  for (auto _ : state) {
    quill::update::HttpRequestMgr mgr;
    int finished = 0;
    int failed = 0;
    mgr.OnDownLoadFileFinish = [&](std::int64_t) { ++finished; };
    mgr.OnDownloadError = [&](std::int64_t, std::string, int) { ++failed; };
    for (int i = 0; i < kFiles; ++i)
      mgr.CreateFileRequest(site.Url(i), out.File(std::to_string(i)));
    StepUntil(world, [&] { return finished + failed == kFiles; });
    if (failed > 0) state.SkipWithError("downloads failed");
    state.PauseTiming();
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HttpRequestMgrFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The curl command with every URL in one configuration file: one process, one kept-alive
// connection, one file per URL.
void BM_CurlKeepAliveFiles(benchmark::State& state) {
  FileSite& site = Site();
  test::TempFolder out;
  test::TempFolder config;
  std::string lines;
  for (int i = 0; i < kFiles; ++i) {
    lines += "url = \"" + site.Url(i) + "\"\noutput = \"" + out.File(std::to_string(i)) + "\"\n";
  }
  const std::string command = "/usr/bin/curl -s -f -K '" + config.Write("urls.cfg", lines) + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.PauseTiming();
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CurlKeepAliveFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- WebSocket -------------------------------------------------------------------------

// A Beast server on its own thread: each connection reads text commands, "flood N SIZE"
// (sends N binary messages of SIZE bytes, then the text "done") or anything else (echoed).
class FloodServer {
 public:
  FloodServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { AcceptLoop(); });
  }
  ~FloodServer() {
    stopping_ = true;
    beast::error_code ec;
    // Wake the blocking accept with a connection of our own.
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
    for (auto& t : sessions_) t.join();
  }
  std::string Url() const {
    return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/";
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void AcceptLoop() {
    for (;;) {
      tcp::socket socket(io_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (stopping_ || ec) return;
      sessions_.emplace_back([s = std::move(socket)]() mutable { Serve(std::move(s)); });
    }
  }
  static void Serve(tcp::socket socket) {
    beast::error_code ec;
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.read_message_max(64 << 20);
    ws.accept(ec);
    if (ec) return;
    beast::flat_buffer buffer;
    for (;;) {
      ws.read(buffer, ec);
      if (ec) return;
      const std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      unsigned count = 0;
      unsigned size = 0;
      if (ws.got_text() && std::sscanf(text.c_str(), "flood %u %u", &count, &size) == 2) {
        const std::string block(size, 'x');
        ws.binary(true);
        for (unsigned i = 0; i < count && !ec; ++i) ws.write(asio::buffer(block), ec);
        ws.text(true);
        ws.write(asio::buffer(std::string("done")), ec);
      } else {
        ws.binary(!ws.got_text());
        ws.write(asio::buffer(text), ec);
      }
      if (ec) return;
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> sessions_;
};

FloodServer& Server() {
  static FloodServer server;
  return server;
}

unsigned MessagesFor(std::size_t size) {
  return size <= 64 ? 100000 : 2000;
}

void BM_OurWebSocketReceive(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const unsigned count = MessagesFor(size);
  engine::World world;  // the fixed clock: frames do not wait for real time
  transport::WebSocketClient client(Server().Url());
  std::size_t received = 0;
  bool done = false;
  client.OnBinary = [&](transport::WebSocketClient&, std::span<const std::uint8_t> bytes) {
    received += bytes.size();
  };
  client.OnText = [&](transport::WebSocketClient&, std::string_view) { done = true; };
  client.Open();
  StepUntil(world,
            [&] { return client.IsOpen() || client.state() == transport::WebSocketState::Closed; });
  for (auto _ : state) {
    done = false;
    client.SendText("flood " + std::to_string(count) + " " + std::to_string(size));
    StepUntil(world, [&] { return done; });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(received));
}
BENCHMARK(BM_OurWebSocketReceive)
    ->Arg(64)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BareBeastReceive(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const unsigned count = MessagesFor(size);
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), Server().port()));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.read_message_max(64 << 20);
  ws.handshake("127.0.0.1", "/");
  beast::flat_buffer buffer;
  std::size_t received = 0;
  for (auto _ : state) {
    ws.text(true);
    ws.write(asio::buffer("flood " + std::to_string(count) + " " + std::to_string(size)));
    for (;;) {
      ws.read(buffer);
      const bool last = ws.got_text();
      // The same copy out of the read buffer as the client makes for its event.
      std::vector<std::uint8_t> message(buffer.size());
      asio::buffer_copy(asio::buffer(message), buffer.data());
      received += message.size();
      buffer.consume(buffer.size());
      if (last) break;
    }
  }
  ws.close(websocket::close_code::normal);
  state.SetBytesProcessed(static_cast<std::int64_t>(received));
}
BENCHMARK(BM_BareBeastReceive)->Arg(64)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OurWebSocketEchoRoundTrip(benchmark::State& state) {
  engine::World world;
  transport::WebSocketClient client(Server().Url());
  bool back = false;
  client.OnBinary = [&](transport::WebSocketClient&, std::span<const std::uint8_t>) {
    back = true;
  };
  client.Open();
  StepUntil(world,
            [&] { return client.IsOpen() || client.state() == transport::WebSocketState::Closed; });
  const std::vector<std::uint8_t> message(64, 7);
  for (auto _ : state) {
    back = false;
    client.SendBinary(message);
    StepUntil(world, [&] { return back; });
  }
}
BENCHMARK(BM_OurWebSocketEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareBeastEchoRoundTrip(benchmark::State& state) {
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), Server().port()));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.handshake("127.0.0.1", "/");
  ws.binary(true);
  beast::flat_buffer buffer;
  const std::vector<std::uint8_t> message(64, 7);
  for (auto _ : state) {
    ws.write(asio::buffer(message));
    ws.read(buffer);
    buffer.consume(buffer.size());
  }
  ws.close(websocket::close_code::normal);
}
BENCHMARK(BM_BareBeastEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"2000 files, HttpRequestMgr vs curl keep-alive", "BM_HttpRequestMgrFiles/real_time",
        "BM_CurlKeepAliveFiles/real_time", "1.5x or less"},
       {"WebSocket 64 B receive, ours vs bare Beast", "BM_OurWebSocketReceive/64/real_time",
        "BM_BareBeastReceive/64/real_time", "1.25x or less"},
       {"WebSocket 64 KiB receive, ours vs bare Beast", "BM_OurWebSocketReceive/65536/real_time",
        "BM_BareBeastReceive/65536/real_time", "1.25x or less"},
       {"WebSocket 64 B echo round trip, ours vs bare Beast",
        "BM_OurWebSocketEchoRoundTrip/real_time", "BM_BareBeastEchoRoundTrip/real_time",
        "none: a round trip waits for the frame's delivery point"}});
}
