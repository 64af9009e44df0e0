#pragma once
// The engine's log: three levels, a stderr writer with a level filter (the runner's
// console), and any number of extra sinks (LogCapture in tests, files later).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

// "[I] text", "[W] text", "[E] text".
std::string FormatLogLine(LogLevel level, std::string_view text);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  using SinkId = int;

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  // Lines below this level do not reach stderr (Off silences it). Warning by default, so
  // a test run shows what went wrong without the chatter.
  void SetStderrLevel(LogLevel level) { stderrLevel_ = level; }
  LogLevel stderrLevel() const { return stderrLevel_; }

  SinkId AddSink(Sink sink);
  void RemoveSink(SinkId id);

 private:
  struct Entry {
    SinkId id;
    Sink sink;
  };
  LogLevel stderrLevel_ = LogLevel::Warning;
  std::vector<Entry> sinks_;
  SinkId nextId_ = 1;
};

// Write to the current World's log; with no World (start-up of the runner, tools) the
// line goes straight to stderr.
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogWrite(LogLevel level, std::string_view text);

}  // namespace quill::engine
