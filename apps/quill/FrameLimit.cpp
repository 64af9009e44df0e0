/*
 * Watches from its own thread for frames that run longer than the limit. Hooks at the start and
 * end of each frame record its start time, its number and whether one is running; Watch compares
 * them with the clock, interrupts the running script and requests a quit, and ends the process if
 * the frame outlasts the grace period too.
 */
#include "FrameLimit.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "lua/CallGuard.h"

namespace quill::app {

FrameLimit::FrameLimit(engine::World& world, double seconds, std::chrono::milliseconds grace)
    : world_(world), seconds_(seconds), grace_(grace) {
  startHook_ = world.loop().AddHook(engine::FramePhase::FrameStart, "FrameLimit", [this] {
    frameStart_ = Clock::now().time_since_epoch().count();
    frame_ = world_.time().frameCount;
    inFrame_ = true;
  });
  endHook_ = world.loop().AddHook(engine::FramePhase::EndOfFrame, "FrameLimit",
                                  [this] { inFrame_ = false; });
  // Started last, when the hooks and all members it uses exist.
  watcher_ = std::thread([this] { Watch(); });
}

FrameLimit::~FrameLimit() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the watcher cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  world_.loop().RemoveHook(startHook_);
  world_.loop().RemoveHook(endHook_);
}

std::string FrameLimit::LimitText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds_);
  return text;
}

void FrameLimit::Watch() {
  const auto limit = std::chrono::duration<double>(seconds_);
  const auto tick = std::chrono::milliseconds(seconds_ < 1 ? 10 : 50);
  std::unique_lock lock(mutex_);
  // Remembers the frame already reported, so each one fires at most once.
  std::int64_t firedFrame = -1;
  while (!wake_.wait_for(lock, tick, [this] { return stopping_; })) {
    if (!inFrame_) continue;
    const std::int64_t frame = frame_;
    const Clock::time_point start{Clock::duration(frameStart_.load())};
    if (frame == firedFrame || Clock::now() - start < limit) continue;
    firedFrame = frame;
    hit_ = true;
    const std::string entry = lua::CurrentScriptEntry();
    const std::string where = entry.empty() ? "" : " in the script entry " + entry;
    const std::string message = "frame " + std::to_string(frame) + " ran longer than " +
                                LimitText() + " s (setting lua.frameLimitSeconds)" + where;
    lua::InterruptRunningScript(message);
    world_.RequestQuit();
    // The hooks do not notify, so a frame that ended is normally noticed when the grace period
    // runs out.
    const bool ended =
        wake_.wait_for(lock, grace_, [&] { return stopping_ || frame_ != frame || !inFrame_; });
    if (ended) continue;
    const std::string line =
        engine::FormatLogLine(engine::LogLevel::Error,
                              "Quill host: " + message +
                                  " and could not be interrupted (compiled Lua and calls into C "
                                  "run no hooks); exiting with status 1") +
        "\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    // Skips exit handlers and static destructors, which would otherwise run while the stuck frame
    // is still executing.
    _exit(1);
  }
}

}  // namespace quill::app
