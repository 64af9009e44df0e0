#pragma once
// The game-server stand-in (tools/testservers/game_ws_server.py) for one test, with the
// helpers the socket tests share.

#include <memory>
#include <string>
#include <vector>

#include "Pump.h"
#include "ServerProcess.h"
#include "engine/ManualClock.h"
#include "engine/World.h"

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

// A World whose frames are exactly 0.1 s of game time however long they really take, so
// that a 5-second time-out is 50 frames.
inline std::unique_ptr<engine::World> SteppedWorld() {
  return std::make_unique<engine::World>(std::make_unique<engine::ManualClock>(0.1));
}

}  // namespace quill::test
