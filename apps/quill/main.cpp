// The Quill host runner.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>

#include <optional>
#include <vector>

#include "ApiPrinter.h"
#include "InputScript.h"
#include "NewGame.h"
#include "Runner.h"
#include "engine/runtime/NearestName.h"

namespace {

// The caller picks the stream: standard output when help was asked for, standard error after a
// wrong command line.
void Usage(std::ostream& out) {
  out << "usage:\n"
         "  quill run <app dir> [--data DIR] [--frames N] [--clock real|fixed|paced] [--log "
         "info|warning|error] [--stop-on-script-error]\n"
         "            [--set KEY=VALUE]... [--packet-log FILE | --packet-replay FILE]\n"
         "            [--click X,Y@FRAME]... [--input FILE]\n"
         "            [--window] [--size WxH] [--screenshot FILE.png --at FRAME]... [--overlay]\n"
         "      --click: a click at screen pixel X,Y (from the lower left) at that frame\n"
         "      --input: a file of steps, one a line: \"at FRAME click X,Y\",\n"
         "               \"after WINDOW FRAMES drag X,Y X,Y\", \"at FRAME type TEXT\", \"at FRAME "
         "finish\"\n"
         "      --window: a desktop window (mouse and keyboard are the user's); without it\n"
         "               nothing needs a display\n"
         "      --size: the screen (or window) size in pixels, 1280x720 by default\n"
         "      --screenshot: that frame as a PNG file, headless or windowed\n"
         "      --overlay: frames per second, update, script and draw time, draw calls\n"
         "  quill api [--markdown | NAME]  every class and global scripts reach (or one), with "
         "its members\n"
         "  quill new DIR           a new game that runs at once (one window with a button)\n";
}

// The --frames value: a whole number, 0 or more (without the option the client runs until it
// quits).
std::int64_t ParseFrames(const std::string& text) {
  std::int64_t frames = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
  // from_chars stops at the first character that is not a digit, so the end check is what refuses
  // "60fps", which parses as 60. Empty text and a number too large for 64 bits come back as
  // errors.
  if (error != std::errc() || end != text.data() + text.size() || frames < 0)
    throw std::invalid_argument("--frames needs a whole number of frames, not \"" + text + "\"");
  return frames;
}

// The --size value: WIDTHxHEIGHT in pixels, each 1 to 16384.
void ParseSize(const std::string& text, quill::app::ScreenOptions& screen) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  bool good = x != std::string::npos;
  if (good) {
    auto [e1, r1] = std::from_chars(text.data(), text.data() + x, w);
    auto [e2, r2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Each number must fill its side of the first x: in "1280x720" they end at offsets 4 and 8,
    // while "1280x720x2" fails because the second stops at the next x.
    good = r1 == std::errc() && r2 == std::errc() && e1 == text.data() + x &&
           e2 == text.data() + text.size() && w >= 1 && h >= 1 && w <= 16384 && h <= 16384;
  }
  if (!good)
    throw std::invalid_argument("--size is WIDTHxHEIGHT in pixels (1 to 16384 each), not \"" +
                                text + "\"");
  // Written only after every check, so a refused value leaves the screen options as they were.
  screen.width = w;
  screen.height = h;
}

// Serves only the "did you mean" hint; ParseRun recognises options by its own chain of
// comparisons, so a new option belongs in both places.
const std::vector<std::string> kRunOptions = {
    "--data",  "--frames",     "--clock",         "--log",
    "--set",   "--packet-log", "--packet-replay", "--stop-on-script-error",
    "--click", "--input",      "--window",        "--overlay",
    "--size",  "--screenshot", "--watch",         "--profile",
    "--debug"};

// Reads from argv[2], after the program and the command. Returns false when no app folder was
// given and throws on a bad option or value, by which time options may be partly filled. A
// repeated single-value option keeps its last value, while --set, --click and --screenshot add up.
bool ParseRun(int argc, char** argv, quill::app::RunOptions& options) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it again as an
    // option. The argument is not inspected, so a value may begin with a dash.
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
      if (clock == "real")
        options.clock = quill::app::ClockKind::Real;
      else if (clock == "fixed")
        options.clock = quill::app::ClockKind::Fixed;
      else if (clock == "paced")
        options.clock = quill::app::ClockKind::Paced;
      else
        throw std::invalid_argument("--clock is real, fixed or paced, not \"" + clock + "\"");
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
    } else if (arg == "--set") {
      const std::string pair = value();
      const std::size_t equals = pair.find('=');
      // The first equals sign splits the pair: "a=b=c" sets a to "b=c", and "a=" sets an empty
      // value. Only an empty key or a missing sign is refused.
      if (equals == 0 || equals == std::string::npos)
        throw std::invalid_argument("--set needs KEY=VALUE, not \"" + pair + "\"");
      options.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else if (arg == "--packet-log") {
      options.packetLog = value();
    } else if (arg == "--packet-replay") {
      options.packetReplay = value();
    } else if (arg == "--stop-on-script-error") {
      options.stopOnScriptError = true;
    } else if (arg == "--click") {
      std::string click = value();
      std::size_t at = click.find('@');
      if (at == std::string::npos)
        throw std::invalid_argument("--click is X,Y@FRAME, not \"" + click + "\"");
      quill::app::InputStep step;
      // "100,200@30" splits into the point "100,200" and frame 30.
      step.point = quill::app::InputScript::ParsePoint(click.substr(0, at));
      step.frame = ParseFrames(click.substr(at + 1));
      options.clicks.push_back(step);
    } else if (arg == "--input") {
      options.inputFile = value();
    } else if (arg == "--profile") {
      options.profile = value();
      if (options.profile.empty()) throw std::invalid_argument("--profile needs a file name");
    } else if (arg == "--debug") {
      const std::string port = value();
      int number = -1;
      const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
      if (error != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535)
        throw std::invalid_argument(
            "--debug needs a port number 0 to 65535 (0: any free port), not \"" + port + "\"");
      options.debugPort = number;
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--window") {
      options.screen.window = true;
    } else if (arg == "--overlay") {
      options.screen.overlay = true;
    } else if (arg == "--size") {
      ParseSize(value(), options.screen);
    } else if (arg == "--screenshot") {
      quill::app::ScreenshotRequest shot;
      shot.path = value();
      if (shot.path.empty()) throw std::invalid_argument("--screenshot needs a file name");
      // i stands on the file name here, so --at and its frame need two more arguments. With
      // --screenshot at index 5, the file is 6, --at is 7 and the frame is 8, and the loop goes on
      // at 9.
      if (i + 2 >= argc || std::string(argv[i + 1]) != "--at")
        throw std::invalid_argument("--screenshot FILE is followed by --at FRAME");
      ++i;
      shot.frame = ParseFrames(value());
      options.screen.screenshots.push_back(shot);
    } else if (!arg.empty() && arg[0] == '-') {
      // Whatever starts with a dash and matched no branch ends here, so an app folder whose name
      // begins with a dash has to be written as "./-name".
      std::string text = "unknown option " + arg;
      if (std::optional<std::string> near = quill::engine::NearestName(arg, kRunOptions))
        text += " (did you mean " + *near + "?)";
      throw std::invalid_argument(text);
    } else if (options.appDir.empty()) {
      options.appDir = arg;
    } else {
      throw std::invalid_argument("one app folder only");
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!options.packetLog.empty() && !options.packetReplay.empty())
    throw std::invalid_argument("--packet-log and --packet-replay exclude each other");
  return !options.appDir.empty();
}

}  // namespace

// Status 2 stands for a command line that cannot be used; for new and run, the status comes from
// NewGame and Run.
int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(std::cerr);
    return 2;
  }
  std::string command = argv[1];
  if (command == "api") {
    const std::string format = argc > 2 ? argv[2] : "";
    // The dash test makes a mistyped "--markdwn" print the usage instead of being looked up as a
    // class name. Without an argument, format is empty and PrintApi gets the empty string.
    if (argc > 3 || (format.starts_with("-") && format != "--markdown")) {
      Usage(std::cerr);
      return 2;
    }
    if (format == "--markdown") {
      quill::app::PrintApiMarkdown(std::cout);
      return 0;
    }
    // quill api NAME: one class.
    return quill::app::PrintApi(std::cout, format) ? 0 : 2;
  }
  if (command == "new") {
    if (argc != 3) {
      Usage(std::cerr);
      return 2;
    }
    return quill::app::NewGame(argv[2], std::cout, std::cerr);
  }
  if (command == "run") {
    quill::app::RunOptions options;
    // Only the parsing is inside the try, so an exception from Run is not reported here as a wrong
    // command line.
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
  // Asking for help succeeds with status 0; an unknown command prints the same text to standard
  // error and gives 2.
  Usage(command == "help" || command == "--help" ? std::cout : std::cerr);
  return command == "help" || command == "--help" ? 0 : 2;
}
