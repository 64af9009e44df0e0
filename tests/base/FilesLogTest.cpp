/*
 * Checks where log lines go: to standard error with a bracketed level while no sink is set, and to
 * the sink once there is one. Collect serves as that sink and gathers tagged lines in seen.
 */
#include "base/FilesLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill::base {
namespace {

std::vector<std::string> seen;

void Collect(FilesLog::Level level, std::string_view text) {
  const char* tag = level == FilesLog::Level::Error     ? "E "
                    : level == FilesLog::Level::Warning ? "W "
                                                        : "I ";
  seen.push_back(tag + std::string(text));
}

// test_base links no engine, so nobody has set a sink: the lines reach stderr whole.
TEST(FilesLog, WithoutASinkLinesGoToStderrWithTheirLevel) {
  testing::internal::CaptureStderr();
  FilesLog::Info("one");
  FilesLog::Warning("two");
  FilesLog::Error("三");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[I] one\n[W] two\n[E] 三\n");
}

TEST(FilesLog, ASinkGetsEveryLineUntilItIsTakenBack) {
  seen.clear();
  FilesLog::SetSink(&Collect);
  FilesLog::Info("a");
  FilesLog::Warning("b");
  FilesLog::Error("c");
  // Null brings back standard error, so "d" lands there and is missing from seen. A sink left set
  // would also receive the lines of later tests.
  FilesLog::SetSink(nullptr);
  testing::internal::CaptureStderr();
  FilesLog::Error("d");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[E] d\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"I a", "W b", "E c"}));
}

}  // namespace
}  // namespace quill::base
