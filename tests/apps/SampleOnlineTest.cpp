// The sample game against the local game server, as `tools/dev run` starts them: it logs
// in over two connections and prints the room; a packet log of that session replays the
// same room into the sample with no server at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunQuill.h"
#include "ServerProcess.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The lines of `output` that hold `part`, in order.
std::vector<std::string> LinesWith(const std::string& output, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

class SampleOnlineTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("quill-sample-online-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(root); }
  void TearDown() override { fs::remove_all(root); }
};

TEST_F(SampleOnlineTest, LogsInOverTwoConnectionsAndReplaysTheRoomWithoutAServer) {
  const std::string log = (root / "session.log").string();
  Outcome live;
  {
    quill::test::ServerProcess server(
        {"/usr/bin/python3", QUILL_GAME_SERVER, "--push-interval", "0.2"});
    live = RunQuill({"run", QUILL_SAMPLE_DIR, "--data", (root / "data").string(), "--frames", "75",
                     "--set", "ipConfig.loginPort=" + std::to_string(server.port()), "--packet-log",
                     log});
  }
  ASSERT_EQ(live.status, 0) << live.output;
  EXPECT_NE(live.output.find("LoginClient: logged in as sample"), std::string::npos) << live.output;
  const auto room = LinesWith(live.output, "LoginClient: room packet");
  ASSERT_GE(room.size(), 4u) << live.output;
  EXPECT_NE(Slurp(log).find("\"event\":\"connect\""), std::string::npos);

  const Outcome replayed = RunQuill({"run", QUILL_SAMPLE_DIR, "--data", (root / "data2").string(),
                                     "--frames", "75", "--clock", "fixed", "--packet-replay", log});
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  EXPECT_EQ(LinesWith(replayed.output, "LoginClient: room packet"), room) << replayed.output;
  EXPECT_NE(replayed.output.find("LoginClient: logged in as sample"), std::string::npos);
}

TEST_F(SampleOnlineTest, TheSampleProtoIsTheServers) {
  // The sample compiles the server's messages from a copy in Lua: keep them the same.
  auto messages = [](const std::string& text) {
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const auto comment = line.find("//");
      if (comment != std::string::npos) line.erase(comment);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.find_first_not_of(' ') != std::string::npos) kept += line + "\n";
    }
    return kept;
  };
  const std::string lua = Slurp(QUILL_SAMPLE_SOURCE "/pack/Lua/Net/GameProto.lua");
  const auto open = lua.find("[[");
  const auto close = lua.find("]]");
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
  EXPECT_EQ(messages(lua.substr(open + 2, close - open - 2)),
            messages(Slurp(fs::path(QUILL_GAME_SERVER).parent_path() / "game.proto")));
}

}  // namespace
