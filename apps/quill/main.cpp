// The Quill host runner.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>

#include "ApiPrinter.h"
#include "Runner.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage:\n"
         "  quill run <app dir> [--data DIR] [--frames N] [--clock real|fixed] [--log "
         "info|warning|error] [--stop-on-script-error]\n"
         "  quill api [--markdown]  every class and global scripts reach, with its members\n";
}

// The --frames value: a whole number, 0 or more (without the option the client runs until it
// quits).
std::int64_t ParseFrames(const std::string& text) {
  std::int64_t frames = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
  if (error != std::errc() || end != text.data() + text.size() || frames < 0)
    throw std::invalid_argument("--frames needs a whole number of frames, not \"" + text + "\"");
  return frames;
}

bool ParseRun(int argc, char** argv, quill::app::RunOptions& options) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--data") {
      options.dataDir = value();
      if (options.dataDir.empty())
        throw std::invalid_argument("--data needs a folder, not an empty path");
    } else if (arg == "--frames") {
      options.frames = ParseFrames(value());
    } else if (arg == "--clock") {
      std::string clock = value();
      if (clock != "real" && clock != "fixed")
        throw std::invalid_argument("--clock is real or fixed");
      options.fixedClock = clock == "fixed";
    } else if (arg == "--log") {
      std::string level = value();
      if (level == "info")
        options.logLevel = quill::engine::LogLevel::Info;
      else if (level == "warning")
        options.logLevel = quill::engine::LogLevel::Warning;
      else if (level == "error")
        options.logLevel = quill::engine::LogLevel::Error;
      else
        throw std::invalid_argument("--log is info, warning or error");
    } else if (arg == "--stop-on-script-error") {
      options.stopOnScriptError = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::invalid_argument("unknown option " + arg);
    } else if (options.appDir.empty()) {
      options.appDir = arg;
    } else {
      throw std::invalid_argument("one app folder only");
    }
  }
  return !options.appDir.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(std::cerr);
    return 2;
  }
  std::string command = argv[1];
  if (command == "api") {
    const std::string format = argc > 2 ? argv[2] : "";
    if (argc > 3 || (!format.empty() && format != "--markdown")) {
      Usage(std::cerr);
      return 2;
    }
    if (format.empty())
      quill::app::PrintApi(std::cout);
    else
      quill::app::PrintApiMarkdown(std::cout);
    return 0;
  }
  if (command == "run") {
    quill::app::RunOptions options;
    try {
      if (!ParseRun(argc, argv, options)) {
        Usage(std::cerr);
        return 2;
      }
    } catch (const std::exception& e) {
      std::cerr << "quill: " << e.what() << "\n";
      return 2;
    }
    return quill::app::Run(options);
  }
  Usage(command == "help" || command == "--help" ? std::cout : std::cerr);
  return command == "help" || command == "--help" ? 0 : 2;
}
