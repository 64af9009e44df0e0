#pragma once
// The game-server stand-in (tools/testservers/game_ws_server.py) for one test, with the
// helpers the socket tests share.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pump.h"
#include "ServerProcess.h"
#include "engine/frame/Clock.h"
#include "engine/runtime/World.h"

namespace quill::test {

inline std::unique_ptr<ServerProcess> StartGameServer(const std::string& mode = "echo",
                                                      int sendOnOpen = -1) {
  std::vector<std::string> argv{
      "/usr/bin/python3", std::string(QUILL_SOURCE_DIR) + "/tools/testservers/game_ws_server.py",
      "--mode", mode};
  if (sendOnOpen >= 0) {
    argv.push_back("--send");
    argv.push_back(std::to_string(sendOnOpen));
  }
  return std::make_unique<ServerProcess>(std::move(argv));
}

// Frames of exactly frameSeconds of game time that never run more than speedUp times
// faster than real time. The socket time-outs count game time, so a test stepping frames
// as fast as it can would give a loopback peer on a loaded machine (a Python server
// answering a handshake) only milliseconds of its five seconds.
class PacedClock final : public engine::Clock {
 public:
  PacedClock(double frameSeconds, double speedUp)
      : frameSeconds_(frameSeconds),
        realFrame_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(frameSeconds / speedUp))) {}
  double BeginFrame(int /*targetFrameRate*/) override {
    std::this_thread::sleep_until(lastFrame_ + realFrame_);
    lastFrame_ = std::chrono::steady_clock::now();
    now_ += frameSeconds_;
    return frameSeconds_;
  }
  double Now() const override { return now_; }

 private:
  double frameSeconds_;
  std::chrono::steady_clock::duration realFrame_;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
  double now_ = 0;
};

// A World whose frames are exactly 0.1 s of game time however long they really take, so
// that a 5-second time-out is 50 frames, and at least a quarter of a second of real time.
inline std::unique_ptr<engine::World> SteppedWorld() {
  return std::make_unique<engine::World>(std::make_unique<PacedClock>(0.1, 20.0));
}

}  // namespace quill::test
