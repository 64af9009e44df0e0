#include <gtest/gtest.h>

#include <filesystem>

#include "TestFolder.h"
#include "base/AtomicFileWriter.h"
#include "engine/LogCapture.h"
#include "engine/World.h"
#include "util/GameUtilsFiles.h"

namespace quill {
namespace {

using testing_files::ReadAll;
using testing_files::TestFolder;
using Bytes = std::vector<std::uint8_t>;

class SavedDataTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::LogCapture log;
  TestFolder folder;
};

TEST_F(SavedDataTest, GameDataRoundTripsWithItsCountFirst) {
  const std::string path = folder / "game.dat";
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b", "c"}, {}, {"", "\xE4\xB8\xAD\xE6\x96\x87", "x y"}};
  for (const auto& values : cases) {
    GameUtils::SaveGameData(path, values);
    std::vector<std::string> expected{std::to_string(values.size())};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(GameUtils::ReadGameData(path), expected);
  }
  GameUtils::SaveGameData(path, {"a", "b", "c"});
  EXPECT_EQ(ReadAll(path), (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b', 1, 0, 0, 0, 'c'}));
}

TEST_F(SavedDataTest, UserDataIsOneCountedText) {
  const std::string path = folder / "user.dat";
  GameUtils::SaveUserData(path, std::string(R"({"name":"张三"})"));
  EXPECT_EQ(GameUtils::ReadUserData(path), R"({"name":"张三"})");
  const Bytes bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], bytes.size() - 4);
}

TEST_F(SavedDataTest, NilUserDataRaisesAndWritesNoFile) {
  const std::string path = folder / "user.dat";
  EXPECT_THROW(GameUtils::SaveUserData(path, std::nullopt), ValueConversionError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SavedDataTest, MissingOrDamagedSavesRaiseClearErrors) {
  EXPECT_THROW(GameUtils::ReadGameData(folder / "none.dat"), SavedDataError);
  EXPECT_THROW(GameUtils::ReadUserData(folder / "none.dat"), SavedDataError);
  const Bytes damaged[] = {
      {},                                    // no count at all
      {2, 0},                                // half a count
      {2, 0, 0, 0, 1, 0, 0, 0, 'a'},         // claims two values, holds one
      {1, 0, 0, 0, 9, 0, 0, 0, 'a'},         // a value longer than the file
      {0xFF, 0xFF, 0xFF, 0x7F},              // two billion values in four bytes
      {0xFF, 0xFF, 0xFF, 0xFF},              // a negative count
      {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF},  // a negative text length
  };
  for (const auto& bytes : damaged) {
    EXPECT_THROW(GameUtils::ParseGameData(bytes), SavedDataError) << bytes.size();
  }
  EXPECT_THROW(GameUtils::ParseUserData(Bytes{8, 0, 0, 0, 'x'}), SavedDataError);
}

TEST_F(SavedDataTest, SavesReplaceTheFileWholeAndLeaveNoTemporaryBehind) {
  const std::string path = folder / "game.dat";
  GameUtils::SaveGameData(path, {"old"});
  GameUtils::SaveGameData(path, {"new", "values"});
  EXPECT_EQ(GameUtils::ReadGameData(path), (std::vector<std::string>{"2", "new", "values"}));
  EXPECT_FALSE(std::filesystem::exists(AtomicFileWriter::TemporaryPathFor(path)));
}

TEST_F(SavedDataTest, AnInterruptedWriteLeavesTheOldSaveIntact) {
  const std::string path = folder / "game.dat";
  GameUtils::SaveGameData(path, {"kept"});
  {
    AtomicFileWriter writer(path);
    const Bytes half = {9, 0, 0, 0, 5};
    writer.Append(half);
    // destroyed without Commit, as when the process dies mid-write
  }
  EXPECT_EQ(GameUtils::ReadGameData(path), (std::vector<std::string>{"1", "kept"}));
  EXPECT_FALSE(std::filesystem::exists(AtomicFileWriter::TemporaryPathFor(path)));
}

TEST_F(SavedDataTest, WriteErrorsAreLoggedNotRaised) {
  const std::string path = folder / "no-such-folder/game.dat";
  EXPECT_NO_THROW(GameUtils::SaveGameData(path, {"a"}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no-such-folder")) << log.Text();
}

}  // namespace
}  // namespace quill
