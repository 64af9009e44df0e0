/*
 * Checks the saved-data formats and the way saves reach the disk. A save goes to a temporary file
 * beside its target and takes the target's place only when complete, so the tests look at the
 * folder's names as well as the content read back. Bad values, damaged data and paths with a NUL
 * byte raise errors, whereas a failed write of game data is only logged. The layout is
 * little-endian: a 4-byte count or length, then the data it announces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>

#include "TestFolder.h"
#include "base/AtomicFileWriter.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "util/GameUtilsFiles.h"

namespace quill::util {
namespace {

using testing_files::ReadAll;
using testing_files::TestFolder;
using Bytes = std::vector<std::uint8_t>;

class SavedDataTest : public ::testing::Test {
 protected:
  // The names in the test folder, sorted: a save must leave nothing but its target.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives names in no fixed order, so they are sorted before a comparison
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  engine::World world;
  engine::LogCapture log;
  TestFolder folder;
};

TEST_F(SavedDataTest, GameDataRoundTripsWithItsCountFirst) {
  const std::string path = folder / "game.dat";
  // Besides a plain list, the cases cover no values at all, an empty value, multi-byte text and a
  // value with a space.
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b", "c"}, {}, {"", "\xE4\xB8\xAD\xE6\x96\x87", "x y"}};
  for (const auto& values : cases) {
    GameUtilsFiles::SaveGameData(path, values);
    // Reading puts the count first as text: three values come back as "3", "a", "b", "c", and an
    // empty list comes back as just "0". Callers must skip that item to reach the values.
    std::vector<std::string> expected{std::to_string(values.size())};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(GameUtilsFiles::ReadGameData(path), expected);
  }
  GameUtilsFiles::SaveGameData(path, {"a", "b", "c"});
  // Count 3, then for each value its length 1 and its letter: 4 + 3 * (4 + 1) = 19 bytes.
  EXPECT_EQ(ReadAll(path), (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b', 1, 0, 0, 0, 'c'}));
}

TEST_F(SavedDataTest, UserDataIsOneCountedText) {
  const std::string path = folder / "user.dat";
  GameUtilsFiles::SaveUserData(path, std::string(R"({"name":"张三"})"));
  EXPECT_EQ(GameUtilsFiles::ReadUserData(path), R"({"name":"张三"})");
  const Bytes bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 4u);
  // The length counts bytes, not characters: the text has 17 UTF-8 bytes, so the file has 21 and
  // starts with 17. Comparing only the lowest length byte works for texts under 256 bytes.
  EXPECT_EQ(bytes[0], bytes.size() - 4);
}

TEST_F(SavedDataTest, NilUserDataRaisesAndWritesNoFile) {
  const std::string path = folder / "user.dat";
  EXPECT_THROW(GameUtilsFiles::SaveUserData(path, std::nullopt), net::ValueConversionError);
  // The conversion fails before anything is put on disk, so not even an empty file appears.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SavedDataTest, MissingOrDamagedSavesRaiseClearErrors) {
  EXPECT_THROW(GameUtilsFiles::ReadGameData(folder / "none.dat"), net::SavedDataError);
  EXPECT_THROW(GameUtilsFiles::ReadUserData(folder / "none.dat"), net::SavedDataError);
  // A count or length has to be checked against the bytes that remain before it is used, and
  // negative values must not be taken for large or empty ones.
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
    EXPECT_THROW(GameUtilsFiles::ParseGameData(bytes), net::SavedDataError) << bytes.size();
  }
  // User data follows the same rule: the text claims 8 bytes and only one is there.
  EXPECT_THROW(GameUtilsFiles::ParseUserData(Bytes{8, 0, 0, 0, 'x'}), net::SavedDataError);
}

TEST_F(SavedDataTest, SavesReplaceTheFileWholeAndLeaveNoTemporaryBehind) {
  const std::string path = folder / "game.dat";
  GameUtilsFiles::SaveGameData(path, {"old"});
  GameUtilsFiles::SaveGameData(path, {"new", "values"});
  EXPECT_EQ(GameUtilsFiles::ReadGameData(path), (std::vector<std::string>{"2", "new", "values"}));
  // The temporary of either save would show up here as a second name.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"game.dat"}));
}

// The writer's destructor without Commit stands in for the interruption: it must drop the
// temporary and leave the target alone.
TEST_F(SavedDataTest, AnInterruptedWriteLeavesTheOldSaveIntact) {
  const std::string path = folder / "game.dat";
  GameUtilsFiles::SaveGameData(path, {"kept"});
  {
    base::AtomicFileWriter writer(path);
    // A count of 9 and a piece of the first length. Had these bytes reached the target, reading it
    // would throw instead of giving the old value.
    const Bytes half = {9, 0, 0, 0, 5};
    writer.Append(half);
    EXPECT_TRUE(std::filesystem::exists(writer.temporaryPath()));
    // destroyed without Commit, as when the process dies mid-write
  }
  EXPECT_EQ(GameUtilsFiles::ReadGameData(path), (std::vector<std::string>{"1", "kept"}));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"game.dat"}));
}

// The missing parent folder makes the write fail. The caller gets no exception for this, so the
// log is the only sign of it that the test can look for.
TEST_F(SavedDataTest, WriteErrorsAreLoggedNotRaised) {
  const std::string path = folder / "no-such-folder/game.dat";
  EXPECT_NO_THROW(GameUtilsFiles::SaveGameData(path, {"a"}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no-such-folder")) << log.Text();
}

TEST_F(SavedDataTest, TemporaryFilesGetFreshNamesBesideTheTarget) {
  const std::string path = folder / "game.sav";
  base::AtomicFileWriter first(path);
  base::AtomicFileWriter second(path);  // two saves of one file at once do not share a temporary
  // Both writers are open together; with one shared name, the second would write into or replace
  // the data of the first.
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  for (const base::AtomicFileWriter* writer : {&first, &second}) {
    // The same folder keeps the temporary on the target's file system, which a rename needs in
    // order to replace the target in one step.
    EXPECT_EQ(std::filesystem::path(writer->temporaryPath()).parent_path(), folder.path());
    EXPECT_EQ(writer->temporaryPath().rfind(base::AtomicFileWriter::TemporaryPrefixFor(path), 0),
              0u);
  }
}

TEST_F(SavedDataTest, ALinkPlantedAtTheTemporaryNameCannotRedirectASave) {
  const std::string path = folder / "game.sav";
  const std::string victim = folder / "victim.txt";
  testing_files::WriteText(victim, "precious");
  // The link sits at exactly the fixed part of the temporary name. A writer that opened this name
  // and followed the link would overwrite victim.txt, and renaming the link itself would turn
  // game.sav into a link, hence the last check.
  std::filesystem::create_symlink(victim, base::AtomicFileWriter::TemporaryPrefixFor(path));
  GameUtilsFiles::SaveGameData(path, {"saved"});
  EXPECT_EQ(testing_files::ReadText(victim), "precious");
  EXPECT_EQ(GameUtilsFiles::ReadGameData(path), (std::vector<std::string>{"1", "saved"}));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
}

TEST_F(SavedDataTest, APathHoldingANulByteIsRefusedNotCut) {
  using namespace std::string_literals;
  const std::string cut = folder / "game.sav";
  // The s suffix keeps the NUL inside the string. System calls take C strings and would stop at
  // it, so such a path would quietly act on game.sav instead.
  const std::string path = cut + "\0.bak"s;
  const Bytes bytes = {1, 2, 3};
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"SaveGameData", [&] { GameUtilsFiles::SaveGameData(path, {"a"}); }},
      {"SaveUserData", [&] { GameUtilsFiles::SaveUserData(path, std::string("{}")); }},
      {"SaveFileBytes", [&] { GameUtilsFiles::SaveFileBytes(path, bytes); }},
      {"SaveFileText", [&] { GameUtilsFiles::SaveFileText(path, std::string("x")); }},
      {"SaveFileBytesModeForAppend",
       [&] { GameUtilsFiles::SaveFileBytesModeForAppend(path, std::string("x")); }},
      {"LoadFileBytes", [&] { GameUtilsFiles::LoadFileBytes(path); }},
      {"LoadFileText", [&] { GameUtilsFiles::LoadFileText(path); }},
      {"ReadGameData", [&] { GameUtilsFiles::ReadGameData(path); }},
      {"FileExists", [&] { GameUtilsFiles::FileExists(path); }},
      {"FileDelete", [&] { GameUtilsFiles::FileDelete(path); }},
      {"CreateDirectory", [&] { GameUtilsFiles::CreateDirectory(path); }},
      {"DeleteDirectory", [&] { GameUtilsFiles::DeleteDirectory(path); }},
      {"AtomicFileWriter", [&] { base::AtomicFileWriter writer(path); }},
  };
  for (const auto& [name, call] : calls) {
    // Names the function in each failure message, as all of them run through the same lines.
    SCOPED_TRACE(name);
    try {
      call();
      // ADD_FAILURE records the failure and goes on, so the remaining functions are still tried.
      ADD_FAILURE() << "not refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("NUL byte"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(FolderNames().empty());  // nothing written at the cut-off name
  }
  // MD5file is kept out of the table because it reports the refusal as a runtime_error. The table
  // expects invalid_argument, which is a logic_error, so one handler could not take both.
  try {
    GameUtilsFiles::MD5file(path);
    ADD_FAILURE() << "MD5file: not refused";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("NUL byte"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quill::util
