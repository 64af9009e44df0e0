#include "base/FilesLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

std::vector<std::string> seen;

void Collect(fileslog::Level level, std::string_view text) {
  const char* tag = level == fileslog::Level::Error     ? "E "
                    : level == fileslog::Level::Warning ? "W "
                                                        : "I ";
  seen.push_back(tag + std::string(text));
}

// test_base links no engine, so nobody has set a sink: the lines reach stderr whole.
TEST(FilesLog, WithoutASinkLinesGoToStderrWithTheirLevel) {
  testing::internal::CaptureStderr();
  fileslog::Info("one");
  fileslog::Warning("two");
  fileslog::Error("三");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[I] one\n[W] two\n[E] 三\n");
}

TEST(FilesLog, ASinkGetsEveryLineUntilItIsTakenBack) {
  seen.clear();
  fileslog::SetSink(&Collect);
  fileslog::Info("a");
  fileslog::Warning("b");
  fileslog::Error("c");
  fileslog::SetSink(nullptr);
  testing::internal::CaptureStderr();
  fileslog::Error("d");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[E] d\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"I a", "W b", "E c"}));
}

}  // namespace
}  // namespace quill
