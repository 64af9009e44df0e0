// Unpacking without waiting for the disk: what a start finds after a power cut (a record
// of an earlier boot, files short or zeroed) and after a crash of the process (a record of
// this boot), and records that are not ours.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "JournalRecords.h"
#include "base/UnpackJournal.h"
#include "base/ZipExtractor.h"

namespace quill::base {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> MakeZip(const fs::path& file,
                                  const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0),
                 ZIP_FL_ENC_UTF_8);
  zip_close(z);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnpackJournalTest : public ::testing::Test {
 protected:
  fs::path Root() const { return folder_.path() / "data"; }
  fs::path Journal() const { return Root() / UnpackJournal::kFolderName; }
  UnpackJournal OpenJournal() const { return UnpackJournal(Journal().string(), Root().string()); }
  std::string Read(const std::string& name) const {
    return test::TempFolder::Read((Root() / name).string());
  }
  void Put(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  ZipExtractResult Extract(const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(Root());
    auto reader = ZipReader::FromBytes(MakeZip(folder_.path() / "a.zip", entries));
    ZipExtractOptions options;
    options.journalFolder = Journal().string();
    options.journalLabel = "test";
    return ZipExtractor(options).ExtractAll(*reader, Root().string());
  }
  // A record as a hostile or broken writer left it, in the journal folder.
  void PlantRecord(const std::string& text) const {
    fs::create_directories(Journal());
    std::ofstream(Journal() / "0-planted.rec", std::ios::binary) << text;
  }

  test::TempFolder folder_;
};

TEST_F(UnpackJournalTest, APowerCutAfterTheSwapsRemovesWhatDidNotArriveWholeAndNothingElse) {
  Put(Root() / "lua/a.lua", "old a");
  Put(Root() / "kept.txt", "not in the archive");
  const std::string big(70000, 'c');
  ASSERT_TRUE(Extract({{"lua/a.lua", "new a"}, {"lua/b/c.lua", big}, {"d.lua", "whole d"}}).ok());
  ASSERT_EQ(test::RecordFiles(Journal()).size(), 1u);
  ASSERT_EQ(test::MoveRecordsToEarlierBoot(Journal()), 1u);
  // What the disk holds after the cut: a swapped-in file empty, another the right size but
  // zeroed, one whole; a temporary file of the unpack left beside its target.
  fs::resize_file(Root() / "lua/a.lua", 0);
  Put(Root() / "lua/b/c.lua", std::string(big.size(), '\0'));
  Put(Root() / "d.lua.~tmpabcdef", "staged");

  UnpackJournal journal = OpenJournal();
  const auto records = journal.Recover();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].label, "test");
  EXPECT_EQ(records[0].removed, (std::vector<std::string>{"lua/a.lua", "lua/b/c.lua"}));
  EXPECT_FALSE(fs::exists(Root() / "lua/a.lua"));
  EXPECT_FALSE(fs::exists(Root() / "lua/b/c.lua"));
  EXPECT_FALSE(fs::exists(Root() / "d.lua.~tmpabcdef"));
  EXPECT_EQ(Read("d.lua"), "whole d");
  EXPECT_EQ(Read("kept.txt"), "not in the archive");
  // Until the caller has mended what listed those files, a second start finds them again.
  EXPECT_EQ(test::RecordFiles(Journal()).size(), 1u);
  EXPECT_EQ(OpenJournal().Recover()[0].removed.size(), 2u);
  journal.Discard(records);
  EXPECT_TRUE(test::RecordFiles(Journal()).empty());
}

// Two unpacks of the same file: whichever state the disk kept is whole if either record
// names it; what neither names is charged to the later record.
TEST_F(UnpackJournalTest, AFileOfTwoUnpacksIsWholeInEitherState) {
  ASSERT_TRUE(Extract({{"a.lua", "first a"}, {"b.lua", "first b"}}).ok());
  ASSERT_TRUE(Extract({{"a.lua", "second a"}, {"c.lua", "c"}}).ok());
  ASSERT_EQ(test::MoveRecordsToEarlierBoot(Journal()), 2u);
  Put(Root() / "a.lua", "first a");  // the second swap had not reached the disk
  Put(Root() / "c.lua", "");
  UnpackJournal journal = OpenJournal();
  const auto records = journal.Recover();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].removed.empty());
  EXPECT_EQ(records[1].removed, (std::vector<std::string>{"c.lua"}));
  EXPECT_EQ(Read("a.lua"), "first a");
  EXPECT_EQ(Read("b.lua"), "first b");
}

TEST_F(UnpackJournalTest, AnEntryNamedTwiceInANewFolderEndsAsTheLaterOne) {
  // Two names, one target (libzip refuses the same name twice).
  ASSERT_TRUE(Extract({{"n/x.txt", "first"}, {"n/./x.txt", "second"}}).ok());
  EXPECT_EQ(Read("n/x.txt"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "n"), fs::directory_iterator()), 1);
}

TEST_F(UnpackJournalTest, ARecordOfThisBootIsLeftToSettleAndNeverRemovesAFile) {
  ASSERT_TRUE(Extract({{"a.lua", "new a"}}).ok());
  Put(Root() / "a.lua", "written later by something else");
  EXPECT_TRUE(OpenJournal().Recover().empty());
  EXPECT_EQ(test::RecordFiles(Journal()).size(), 1u);
  EXPECT_EQ(OpenJournal().Settle(std::chrono::seconds(3600)), 0u);  // too young
  EXPECT_EQ(OpenJournal().Settle(std::chrono::seconds(0)), 1u);
  EXPECT_TRUE(test::RecordFiles(Journal()).empty());
  EXPECT_EQ(Read("a.lua"), "written later by something else");
}

TEST_F(UnpackJournalTest, AnUnpackThatPlacedNothingLeavesNoRecord) {
  auto reader = ZipReader::FromBytes(MakeZip(folder_.path() / "a.zip", {{"a.lua", "x"}}));
  ZipExtractOptions options;
  options.journalFolder = Journal().string();
  options.expectedMd5[(Root() / "a.lua").string()] = "00000000000000000000000000000000";
  fs::create_directories(Root());
  EXPECT_FALSE(ZipExtractor(options).ExtractAll(*reader, Root().string()).ok());
  EXPECT_TRUE(test::RecordFiles(Journal()).empty());
}

// Records that are broken or hostile: nothing outside the root is removed, nothing inside it
// that the record does not rightly name, no crash; the record itself goes.
TEST_F(UnpackJournalTest, HostileRecordsRemoveNothingOutsideTheirFolder) {
  const fs::path outside = folder_.path() / "outside";
  const std::string head = "quill-unpack-record 1\nboot an-earlier-boot\nlabel x\n";
  const auto one = [&](const std::string& path) {
    return test::SealRecord(head + "file 3 00000000 " + path + "\n", 1);
  };
  struct Case {
    const char* name;
    std::string record;
  };
  const std::vector<Case> cases = {
      {"garbage", "\x01\x02 not a record at all \xff\n"},
      {"cut short", one("inside.txt").substr(0, head.size() + 10)},
      {"checksum wrong", head + "file 3 00000000 inside.txt\nend 1 12345678\n"},
      {"count wrong", test::SealRecord(head + "file 3 00000000 inside.txt\n", 2)},
      {"climbs out", one("../outside/victim.txt")},
      {"climbs out inside", one("sub/../../outside/victim.txt")},
      {"absolute", one(outside.string() + "/victim.txt")},
      {"through a link", one("link/victim.txt")},
      {"the root itself", one(".")},
      {"bad escape", one("inside%zz.txt")},
      {"size too big", test::SealRecord(head + "file 99999999999999999999999 0 inside.txt\n", 1)},
      {"unknown line", test::SealRecord(head + "rm -rf inside.txt\n", 0)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.path());
    Put(outside / "victim.txt", "keep");
    Put(Root() / "inside.txt", "keep");
    Put(Root() / "sub/.keep", "");
    fs::create_directory_symlink(outside, Root() / "link");
    PlantRecord(c.record);
    UnpackJournal journal = OpenJournal();
    journal.Discard(journal.Recover());
    EXPECT_EQ(test::TempFolder::Read((outside / "victim.txt").string()), "keep");
    EXPECT_EQ(Read("inside.txt"), "keep");
    EXPECT_TRUE(test::RecordFiles(Journal()).empty());
  }
}

TEST_F(UnpackJournalTest, AHugeRecordIsDiscardedUnread) {
  Put(Root() / "inside.txt", "keep");
  PlantRecord("");
  fs::resize_file(Journal() / "0-planted.rec", UnpackJournal::kMaxRecordBytes + 1);  // sparse
  UnpackJournal journal = OpenJournal();
  EXPECT_TRUE(journal.Recover().empty());
  EXPECT_TRUE(test::RecordFiles(Journal()).empty());
  EXPECT_EQ(Read("inside.txt"), "keep");
}

}  // namespace
}  // namespace quill::base
