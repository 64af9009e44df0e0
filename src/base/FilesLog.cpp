#include "base/FilesLog.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace quill::fileslog {

namespace {

void WriteToStderr(Level level, std::string_view text) {
  std::string line = level == Level::Error     ? "[E] "
                     : level == Level::Warning ? "[W] "
                                               : "[I] ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Constant-initialised, so a sink set during another unit's static initialisation is
// never overwritten by this one's.
constinit std::atomic<Sink> currentSink{nullptr};

void Write(Level level, std::string_view text) {
  Sink sink = currentSink.load(std::memory_order_acquire);
  (sink ? sink : &WriteToStderr)(level, text);
}

}  // namespace

void SetSink(Sink sink) {
  currentSink.store(sink, std::memory_order_release);
}

void Info(std::string_view text) {
  Write(Level::Info, text);
}
void Warning(std::string_view text) {
  Write(Level::Warning, text);
}
void Error(std::string_view text) {
  Write(Level::Error, text);
}

}  // namespace quill::fileslog
