/*
 * Routes log lines to stderr and to the registered sinks. The free functions and the lines
 * forwarded from base::FilesLog meet in LogWrite, which picks the current World's log or plain
 * stderr. Within a Log, the level filter applies to stderr alone; sinks receive lines of every
 * level but Off.
 */
#include "engine/runtime/Log.h"

#include <algorithm>
#include <cstdio>

#include "base/FilesLog.h"
#include "engine/runtime/World.h"

namespace quill::engine {

std::string FormatLogLine(LogLevel level, std::string_view text) {
  const char* tag = level == LogLevel::Error     ? "[E] "
                    : level == LogLevel::Warning ? "[W] "
                                                 : "[I] ";
  std::string line(tag);
  line.append(text);
  return line;
}

namespace {
void WriteToStderr(LogLevel level, std::string_view text) {
  // The line and its newline go out in one fwrite, so the text needs no terminating zero.
  std::string line = FormatLogLine(level, text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  // Off is the highest level and would otherwise pass the filter below.
  if (level == LogLevel::Off) return;
  if (level >= stderrLevel_) WriteToStderr(level, text);
  // By index: a sink may add another sink while it runs.
  for (std::size_t i = 0; i < sinks_.size(); ++i) {
    // Runs a copy, since a sink that adds another may make the vector reallocate and destroy the
    // stored callable during its own call.
    Sink sink = sinks_[i].sink;
    sink(level, text);
  }
}

Log::SinkId Log::AddSink(Sink sink) {
  // Ids count up and are not reused after a removal, so an old id cannot remove a newer sink.
  SinkId id = nextId_++;
  sinks_.push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(SinkId id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

void LogWrite(LogLevel level, std::string_view text) {
  if (World* world = World::CurrentOrNull()) {
    world->log().Write(level, text);
  } else if (level != LogLevel::Off) {
    // With no World there is no stderr level to consult, so Info lines are printed too.
    WriteToStderr(level, text);
  }
}

namespace {
void WriteFromBase(base::FilesLog::Level level, std::string_view text) {
  LogWrite(level == base::FilesLog::Level::Error     ? LogLevel::Error
           : level == base::FilesLog::Level::Warning ? LogLevel::Warning
                                                     : LogLevel::Info,
           text);
}
// The file and format code below the engine logs into the current World's log wherever
// the engine is linked in.
[[maybe_unused]] const bool baseLogForwarded = (base::FilesLog::SetSink(&WriteFromBase), true);
}  // namespace

void LogInfo(std::string_view text) {
  LogWrite(LogLevel::Info, text);
}
void LogWarning(std::string_view text) {
  LogWrite(LogLevel::Warning, text);
}
void LogError(std::string_view text) {
  LogWrite(LogLevel::Error, text);
}

}  // namespace quill::engine
