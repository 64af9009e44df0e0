#pragma once
// A client on a scratch app package and data folder, with a manual clock of 1/30 s and
// the log captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"

namespace quill::testing {

class HostFixture : public ::testing::Test {
 protected:
  HostFixture();
  ~HostFixture() override;

  // Writes a script built into the app package ("Resources/Lua/" + name).
  void WriteBuiltinScript(const std::string& name, const std::string& text);
  // Writes a file below the data folder's resource folder (DataPath + relative).
  void WriteDataFile(const std::string& relative, const std::string& text);
  void Step(int frames = 1);
  // A fresh World on the same folders (the old one and its log capture go first).
  void NewWorld();
  bool Logged(engine::LogLevel level, const std::string& text) const {
    return log->Contains(level, text);
  }
  // Position of the first line containing text, or -1.
  int LineOf(const std::string& text) const;

  std::filesystem::path root;
  std::filesystem::path appDir;
  std::filesystem::path dataDir;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::LogCapture> log;
};

}  // namespace quill::testing
