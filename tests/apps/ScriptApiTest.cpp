// The script reference kept in the repo is the one the program prints today.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs a shell command and returns what it wrote to standard output. A non-zero exit fails the
// running test through the check below, yet the text read so far is still returned.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  // pclose waits for the command and gives its wait status, which is 0 only when the shell's last
  // command succeeded.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

TEST(ScriptApi, TheReferenceInTheRepoIsCurrent) {
  std::ifstream file(QUILL_SCRIPT_API);
  ASSERT_TRUE(file) << QUILL_SCRIPT_API << " is missing: run tools/update-script-api";
  std::stringstream kept;
  kept << file.rdbuf();
  const std::string printed = Output(std::string("'") + QUILL_BINARY + "' api --markdown");
  EXPECT_FALSE(printed.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole references; only the
  // short hint is shown.
  EXPECT_TRUE(kept.str() == printed)
      << QUILL_SCRIPT_API << " is stale: run tools/update-script-api and commit the result";
}

TEST(ScriptApi, TextAndMarkdownListTheSameMembersWithTheirDescriptions) {
  const std::string text = Output(std::string("'") + QUILL_BINARY + "' api");
  const std::string markdown = Output(std::string("'") + QUILL_BINARY + "' api --markdown");
  for (const char* shown :
       {"static class Time  -- the frame clock", "Destroy(Object)",
        "coroutine.wait(seconds)  -- inside a coroutine", "UpdateBeat  -- an event fired every"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  for (const char* shown : {"### Vector3", "| `Distance(Vector3, Vector3) -> float` | static | ",
                            "| `coroutine.stop(co)` |", "| `cjson.safe` |"})
    EXPECT_NE(markdown.find(shown), std::string::npos) << shown;
  EXPECT_EQ(text.find("quill::"), std::string::npos) << "a C++ type name in the listing";
  // The exit code becomes the text: the redirect drops the program's own output, echo prints "2",
  // and the shell itself ends with 0, as Output requires.
  EXPECT_EQ(Output(std::string("'") + QUILL_BINARY + "' api --html >/dev/null 2>&1; echo $?"),
            "2\n");
}

// Each class, static class and enum names the binding files it is bound in, and each of
// those files is in the repository and registers it by that name.
TEST(ScriptApi, EveryClassNamesTheFilesItIsBoundIn) {
  const std::filesystem::path root = std::filesystem::path(QUILL_SCRIPT_API).parent_path();
  std::istringstream text(Output(std::string("'") + QUILL_BINARY + "' api"));
  std::string line;
  std::string cls;
  int classes = 0;
  while (std::getline(text, line)) {
    // A non-empty cls means the previous line was a header, so this line has to be its list of
    // files.
    if (!cls.empty()) {
      const std::string prefix = "  bound in ";
      ASSERT_EQ(line.rfind(prefix, 0), 0u) << cls << " names no binding file: " << line;
      std::istringstream files(line.substr(prefix.size()));
      // std::ws eats the blank after each comma, so "a.cpp, b.cpp" gives "a.cpp" and "b.cpp".
      for (std::string file; std::getline(files >> std::ws, file, ',');) {
        std::ifstream source(root / file);
        ASSERT_TRUE(source) << cls << ": " << file << " is not in the repository";
        std::stringstream content;
        content << source.rdbuf();
        // The quotes on both sides keep a longer name that merely contains this one from counting.
        EXPECT_NE(content.str().find("\"" + cls + "\""), std::string::npos)
            << file << " does not name " << cls;
      }
      cls.clear();
      continue;
    }
    for (const char* kind : {"class ", "static class ", "enum "}) {
      if (line.rfind(kind, 0) != 0) continue;
      const std::string rest = line.substr(std::string(kind).size());
      // The name ends at the first blank or colon: "static class Time  -- the frame clock" leaves
      // "Time".
      cls = rest.substr(0, rest.find_first_of(" :"));
      ++classes;
    }
  }
  // Without a single header the loop above would pass having checked nothing.
  EXPECT_GT(classes, 0);
}

}  // namespace
