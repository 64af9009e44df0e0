#pragma once
// One narrow door from the binary-format and file code to the log, so that the
// destination can change in one place. base sits below the engine: the engine sets the
// sink when it is linked in (at static initialisation, before main), so every program
// with an engine writes these lines to the engine's log; without one they go to stderr
// as "[I] text", "[W] text", "[E] text".

#include <string_view>

namespace quill::base {

class FilesLog {
 public:
  FilesLog() = delete;

  enum class Level { Info, Warning, Error };
  using Sink = void (*)(Level level, std::string_view text);

  // nullptr puts back the stderr writer.
  static void SetSink(Sink sink);

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
};

}  // namespace quill::base
