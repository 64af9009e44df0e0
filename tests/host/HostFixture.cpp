#include "HostFixture.h"

#include <unistd.h>

#include <fstream>

#include "../engine/FixtureWorld.h"
#include "host/AppPaths.h"

namespace quill::testing {

namespace fs = std::filesystem;

HostFixture::HostFixture() {
  // The process id keeps test processes apart, and the counter keeps apart the fixtures within one
  // process.
  static int counter = 0;
  root = fs::temp_directory_path() /
         ("quill-host-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  appDir = root / "app";
  dataDir = root / "data";
  fs::create_directories(appDir / "Resources" / "Lua");
  fs::create_directories(dataDir);
  NewWorld();
}

void HostFixture::NewWorld() {
  // The capture is built on the world's log, so it goes before the world.
  log.reset();
  world.reset();
  world = FixtureWorld(appDir, dataDir);
  log = std::make_unique<engine::LogCapture>(world->log());
}

HostFixture::~HostFixture() {
  log.reset();
  world.reset();
  fs::remove_all(root);
}

void HostFixture::WriteBuiltinScript(const std::string& name, const std::string& text) {
  fs::path path = appDir / "Resources" / "Lua" / name;
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete when a script
  // load follows.
  std::ofstream(path) << text;
}

void HostFixture::WriteDataFile(const std::string& relative, const std::string& text) {
  fs::path path = fs::path(host::AppPaths::DataPath()) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

void HostFixture::Step(int frames) {
  for (int i = 0; i < frames; ++i) world->loop().Step();
}

int HostFixture::LineOf(const std::string& text) const {
  const auto& lines = log->Lines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text.find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace quill::testing
