/*
 * Passes each log line to one process-wide sink, or to stderr while none is set. Info, Warning and
 * Error differ only in the level they give to Write, which runs the sink on the calling thread.
 */
#include "base/FilesLog.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace quill::base {

namespace {

void WriteToStderr(FilesLog::Level level, std::string_view text) {
  std::string line = level == FilesLog::Level::Error     ? "[E] "
                     : level == FilesLog::Level::Warning ? "[W] "
                                                         : "[I] ";
  line.append(text);
  line.push_back('\n');
  // The line goes out in a single call so that lines from several threads do not mix.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Constant-initialised, so a sink set during another unit's static initialisation is
// never overwritten by this one's.
constinit std::atomic<FilesLog::Sink> currentSink{nullptr};

void Write(FilesLog::Level level, std::string_view text) {
  // Loaded once, so the null test and the call see the same pointer even if SetSink runs in
  // between.
  FilesLog::Sink sink = currentSink.load(std::memory_order_acquire);
  (sink ? sink : &WriteToStderr)(level, text);
}

}  // namespace

void FilesLog::SetSink(Sink sink) {
  currentSink.store(sink, std::memory_order_release);
}

void FilesLog::Info(std::string_view text) {
  Write(Level::Info, text);
}
void FilesLog::Warning(std::string_view text) {
  Write(Level::Warning, text);
}
void FilesLog::Error(std::string_view text) {
  Write(Level::Error, text);
}

}  // namespace quill::base
