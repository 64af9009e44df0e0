#pragma once
// `quill run <app dir>`: one client on an installed app package.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <vector>

#include "InputScript.h"
#include "RunnerScreen.h"
#include "engine/runtime/Log.h"

namespace quill::app {

struct RunOptions {
  std::string appDir;
  std::string dataDir;       // empty: the per-user default
  std::int64_t frames = -1;  // -1: until quit
  bool fixedClock = false;   // exact frame steps at the target frame rate, no sleeping
  engine::LogLevel logLevel = engine::LogLevel::Info;
  bool stopOnScriptError = false;  // the first script error that reaches the host ends the run
  // key=value pairs that override the app's settings for this run.
  std::vector<std::pair<std::string, std::string>> settings;
  std::string packetLog;          // write every packet, connect result and loss here
  std::string packetReplay;       // play such a log into the scripts instead of connecting
  std::vector<InputStep> clicks;  // from --click
  std::string inputFile;          // --input
  ScreenOptions screen;           // --window, --size, --screenshot FILE --at N, --overlay
  // The first scene: the built-in resource "Scenes/" + name, opened before anything runs.
  std::string firstScene = "Main";
};

// The per-user data folder of an app: $XDG_DATA_HOME (or ~/.local/share) + "/quill/" + name.
std::string DefaultDataDir(const std::string& appName);

// Runs the client until it quits or the frame budget is spent; returns the exit code: the
// status a script passed to os.exit; otherwise 1 when a script error reached the host and
// the run was bounded by frames or stops at the first script error; otherwise 0.
int Run(const RunOptions& options);

}  // namespace quill::app
