/*
 * Registers a sink on a Log for the lifetime of the object and searches the lines it stored. The
 * Log must outlive the capture, whose destructor calls it.
 */
#include "engine/runtime/LogCapture.h"

#include "engine/runtime/World.h"

namespace quill::engine {

LogCapture::LogCapture() : LogCapture(World::Current().log()) {}

LogCapture::LogCapture(Log& log) : log_(log) {
  sink_ = log_.AddSink([this](LogLevel level, std::string_view text) {
    // Copies the text, because the view may not outlast the call.
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  log_.RemoveSink(sink_);
}

// The match is case-sensitive, and an empty substring counts every line of that level.
std::size_t LogCapture::Count(LogLevel level, std::string_view substring) const {
  std::size_t n = 0;
  for (const LogLine& line : lines_) {
    if (line.level == level && line.text.find(substring) != std::string::npos) ++n;
  }
  return n;
}

std::string LogCapture::Text() const {
  std::string all;
  for (const LogLine& line : lines_) {
    all += FormatLogLine(line.level, line.text);
    all += '\n';
  }
  return all;
}

}  // namespace quill::engine
