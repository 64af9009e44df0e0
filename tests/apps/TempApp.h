#pragma once
// A throw-away app folder for runner tests: made by `quill new` (or empty), changed file
// by file, run headless with a fixed clock.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunQuill.h"

namespace {

class TempApp {
 public:
  explicit TempApp(const std::string& name)
      : root_(std::filesystem::temp_directory_path() /
              ("quill-app-" + std::to_string(getpid()) + "-" + name)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempApp() { std::filesystem::remove_all(root_); }
  TempApp(const TempApp&) = delete;
  TempApp& operator=(const TempApp&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path App() const { return root_ / "app"; }
  std::string Data() const { return (root_ / "data").string(); }

  // `quill new` into App(); false when it failed.
  bool MakeNew() { return RunQuill({"new", App().string()}).status == 0; }
  void Write(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((App() / relative).parent_path());
    std::ofstream(App() / relative, std::ios::binary) << text;
  }
  std::string Read(const std::filesystem::path& relative) const {
    std::ifstream in(App() / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Replaces the first `from` in the file by `to`; false when `from` is not there.
  bool Edit(const std::filesystem::path& relative, const std::string& from,
            const std::string& to) const {
    std::string text = Read(relative);
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    Write(relative, text);
    return true;
  }
  Outcome Run(int frames, std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {"run",     App().string(), "--data",   Data(),
                                     "--clock", "fixed",        "--frames", std::to_string(frames)};
    args.insert(args.end(), more.begin(), more.end());
    return RunQuill(args);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace
