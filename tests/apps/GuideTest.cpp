// docs/writing-a-game.md, run as a newcomer would: in an empty folder, with the built
// programs on the PATH and the repository's tools beside it, each block in order. A block
// of shell commands must succeed (bash -e); a block whose first line names a file is
// written there; the debugger's block runs with a DAP client attached that stops at a
// breakpoint in the window's click handler and lets it go on. The guide's fixed debugger
// port becomes 0 (any free one, read back from the log): runs side by side never collide.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DapClient.h"
#include "LiveQuill.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Block {
  std::string info;  // what follows the opening fence: "sh", "lua my-game/x.lua"
  std::string text;
};

std::vector<Block> Blocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream lines(markdown);
  std::string line;
  Block* open = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), ""});
        open = &blocks.back();
      }
    } else if (open) {
      open->text += line + "\n";
    }
  }
  return blocks;
}

// "--debug 5678" as "--debug 0".
std::string WithAnyDebugPort(const std::string& script) {
  static const std::regex port(R"(--debug \d+)");
  return std::regex_replace(script, port, "--debug 0");
}

class Guide : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("quill-guide-" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::create_directory_symlink(fs::path(QUILL_SOURCE_DIR) / "tools", work_ / "tools");
  }
  void TearDown() override {
    // Servers a failed block left running.
    for (const auto& entry : fs::directory_iterator(work_)) {
      if (entry.path().extension() != ".pid") continue;
      std::ifstream in(entry.path());
      pid_t pid = 0;
      if (in >> pid && pid > 0) kill(pid, SIGTERM);
    }
    fs::remove_all(work_);
  }
  // bash -e with the programs on the PATH and the data folders inside the work folder.
  std::vector<std::string> Shell(const std::string& script) const {
    const std::string path = fs::path(QUILL_BINARY).parent_path().string() + ":" +
                             fs::path(QUILL_PACK_BINARY).parent_path().string() + ":" +
                             "/usr/bin:/bin";
    return {"PATH=" + path,
            "HOME=" + work_.string(),
            "XDG_DATA_HOME=" + (work_ / "xdg-data").string(),
            "XDG_STATE_HOME=" + (work_ / "xdg-state").string(),
            "/bin/bash",
            "-e",
            "-c",
            script};
  }

  fs::path work_;
};

TEST_F(Guide, EveryCommandOfTheWalkThroughRuns) {
  std::ifstream in(fs::path(QUILL_SOURCE_DIR) / "docs" / "writing-a-game.md");
  std::stringstream markdown;
  markdown << in.rdbuf();
  const std::vector<Block> blocks = Blocks(markdown.str());
  int shells = 0, files = 0, debugged = 0;
  for (const Block& block : blocks) {
    if (block.info.rfind("lua ", 0) == 0 || block.info.rfind("json ", 0) == 0) {
      const fs::path file = work_ / block.info.substr(block.info.find(' ') + 1);
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << block.text;
      ++files;
      continue;
    }
    if (block.info != "sh") continue;
    SCOPED_TRACE(block.text);
    const bool debugs = block.text.find("--debug ") != std::string::npos;
    LiveQuill shell(Shell(debugs ? WithAnyDebugPort(block.text) : block.text), "/usr/bin/env",
                    work_.string());
    if (debugs) {
      // An editor's part: attach, break in the click handler, go on.
      ASSERT_TRUE(shell.WaitFor("(Debug Adapter Protocol)", 20s)) << shell.output();
      const std::string marker = "listening on 127.0.0.1:";
      const std::size_t at = shell.output().find(marker) + marker.size();
      DapClient client(std::stoi(shell.output().substr(at)));
      ASSERT_TRUE(client.connected());
      client.Request("initialize");
      const std::string script =
          (work_ / "my-game/Resources/Lua/UI/UIHello.lua").lexically_normal().string();
      std::ifstream source(script);
      int line = 0, number = 0;
      for (std::string text; std::getline(source, text);)
        if (++number && text.find("self.clicks = self.clicks + 1") != std::string::npos)
          line = number;
      ASSERT_GT(line, 0);
      client.Request("setBreakpoints", {{"source", {{"path", "UI/UIHello.lua"}}},
                                        {"breakpoints", {{{"line", line}}}}});
      client.Request("configurationDone");
      const nlohmann::json stopped = client.WaitEvent("stopped");
      ASSERT_FALSE(stopped.is_null()) << shell.output();
      const nlohmann::json trace = client.Request("stackTrace", {{"threadId", 1}});
      EXPECT_EQ(trace["body"]["stackFrames"][0]["line"], line) << trace;
      const int top = trace["body"]["stackFrames"][0]["id"];
      EXPECT_EQ(ValueOf(client, ScopeOf(client, top, "Locals"), "self").rfind("table: ", 0), 0u);
      client.Request("continue", {{"threadId", 1}});
      ++debugged;
    }
    EXPECT_EQ(shell.Finish(60s), 0) << shell.output();
    ++shells;
  }
  EXPECT_GE(shells, 6);
  EXPECT_GE(files, 4);
  EXPECT_EQ(debugged, 1);
}

}  // namespace
