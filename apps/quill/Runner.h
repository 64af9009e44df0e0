#pragma once
// `quill run <app dir>`: one client on an installed app package.

#include <cstdint>
#include <string>

#include "engine/Log.h"

namespace quill::app {

struct RunOptions {
  std::string appDir;
  std::string dataDir;       // empty: the per-user default
  std::int64_t frames = -1;  // -1: until quit
  bool fixedClock = false;   // exact frame steps at the target frame rate, no sleeping
  engine::LogLevel logLevel = engine::LogLevel::Info;
  bool stopOnScriptError = false;  // the first script error that reaches the host ends the run
};

// The per-user data folder of an app: $XDG_DATA_HOME (or ~/.local/share) + "/quill/" + name.
std::string DefaultDataDir(const std::string& appName);

// Runs the client until it quits or the frame budget is spent; returns the exit code: the
// status a script passed to os.exit; otherwise 1 when a script error reached the host and
// the run was bounded by frames or stops at the first script error; otherwise 0.
int Run(const RunOptions& options);

}  // namespace quill::app
