#pragma once
// The World the script-host and resource fixtures run in: exact 1/30 s frames, nothing on
// standard error (tests read the log through a LogCapture), and the application folders
// pointed at the fixture's own app and data folders.

#include <filesystem>
#include <memory>

#include "engine/frame/ManualClock.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"

namespace quill::testing {

inline std::unique_ptr<engine::World> FixtureWorld(const std::filesystem::path& appDir,
                                                   const std::filesystem::path& dataDir) {
  auto world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>(1.0 / 30));
  world->log().SetStderrLevel(engine::LogLevel::Off);
  engine::Application& app = world->application();
  app.dataPath = appDir.string();
  app.persistentDataPath = dataDir.string();
  app.streamingAssetsPath = (appDir / "StreamingAssets").string();
  return world;
}

}  // namespace quill::testing
