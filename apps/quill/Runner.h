#pragma once
// `quill run <app dir>`: one client on an installed app package.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "InputScript.h"
#include "RunnerScreen.h"
#include "engine/runtime/Log.h"

namespace quill::app {

// real: real time at the target frame rate; fixed: exact frame steps without sleeping;
// paced: exact frame steps no faster than real time.
enum class ClockKind { Real, Fixed, Paced };

struct RunOptions {
  std::string appDir;
  std::string dataDir;       // empty: the per-user default
  std::int64_t frames = -1;  // -1: until quit
  ClockKind clock = ClockKind::Real;
  engine::LogLevel logLevel = engine::LogLevel::Info;
  bool stopOnScriptError = false;  // the first script error that reaches the host ends the run
  // key=value pairs that override the app's settings for this run.
  std::vector<std::pair<std::string, std::string>> settings;
  std::string packetLog;          // write every packet, connect result and loss here
  std::string packetReplay;       // play such a log into the scripts instead of connecting
  std::vector<InputStep> clicks;  // from --click
  std::string inputFile;          // --input
  ScreenOptions screen;           // --window, --size, --screenshot FILE --at N, --overlay
  bool watch = false;             // live reload of changed scripts
  std::string profile;            // sample the scripts, folded stacks into this file
  int debugPort = -1;             // serve the Debug Adapter Protocol on 127.0.0.1 (0: any port)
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
