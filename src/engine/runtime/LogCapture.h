#pragma once
// Collects the lines written to a Log while it lives, so tests can assert them.

#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Log.h"

namespace quill::engine {

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogCapture {
 public:
  // Captures the current World's log.
  LogCapture();
  explicit LogCapture(Log& log);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(LogLevel level, std::string_view substring) const {
    return Count(level, substring) > 0;
  }
  std::size_t Count(LogLevel level, std::string_view substring) const;
  // Every captured line formatted as the console shows it, one per line (for failure messages).
  std::string Text() const;
  void Clear() { lines_.clear(); }

 private:
  Log& log_;
  Log::SinkId sink_;
  std::vector<LogLine> lines_;
};

}  // namespace quill::engine
