/*
 * Gives tests a private folder and the means to fill it and read it back. A path joined with the
 * folder comes out as a string, goes through Quote into a shell command for RunTool, and what the
 * tool or the tested code wrote is read in binary, so newlines and NUL bytes compare exactly.
 */
#pragma once
// A fresh folder per test under the system's temporary folder, removed afterwards, and a
// way to run the command-line tools (zip, gzip, python3) that make test inputs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quill::testing_files {

class TestFolder {
 public:
  TestFolder() {
    // There is test info only while a test runs, so a TestFolder must be a fixture member or a
    // local of a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised tests have a '/' in their names, which would nest folders: "Suite/0" becomes
    // "Suite_0".
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test processes that run side by side apart.
    path_ = std::filesystem::temp_directory_path() /
            ("quill-files-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() { std::filesystem::remove_all(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

inline void RunTool(const std::string& command) {
  const int rc = std::system(command.c_str());
  // A failed ASSERT returns from this function only; the calling test runs on.
  ASSERT_EQ(rc, 0) << command;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string MakeZipScript() {
  return std::string(QUILL_TEST_DATA_DIR) + "/make_zip.py";
}

}  // namespace quill::testing_files
