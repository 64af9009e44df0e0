#pragma once
// A client on a scratch app package and data folder, with a source folder of bundles that
// the bundle packer builds into the data folder (as the tool does for a game team), small
// PNG and WAV files made on the fly, and the log captured.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"

namespace quill::testing {

class ResourceFixture : public ::testing::Test {
 protected:
  ResourceFixture();
  ~ResourceFixture() override;

  // A file of the bundle source tree (src/relative).
  void WriteSource(const std::string& relative, const std::string& bytes);
  // A bundle folder: its bundle.json with the given dependencies.
  void MakeBundleFolder(const std::string& folder, const std::string& settingsJson = "{}");
  // Builds every bundle of the source tree and the manifest into DataPath.
  void Pack();
  // A file of the app package's built-in resources (Resources/relative).
  void WriteBuiltin(const std::string& relative, const std::string& bytes);
  void WriteData(const std::string& relative, const std::string& bytes);
  void Step(int frames = 1);
  bool Logged(engine::LogLevel level, const std::string& text) const {
    return log->Contains(level, text);
  }

  static std::string Png(int width, int height, std::uint32_t rgba = 0xff0000ff);
  // A mono 16-bit WAV of frames samples at rate.
  static std::string Wav(int frames, int rate = 22050, int channels = 1);
  // An Ogg Vorbis stream of a tone, encoded here with libvorbisenc.
  static std::string Ogg(int frames, int rate = 22050, int channels = 1);
  static std::string Prefab(const std::string& name);

  std::filesystem::path root;
  std::filesystem::path appDir;
  std::filesystem::path dataDir;
  std::filesystem::path srcDir;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::LogCapture> log;
};

}  // namespace quill::testing
