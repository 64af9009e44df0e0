// The one extraction code of the utility library and the update: names, path safety,
// whole-or-absent files, MD5 checks.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "base/GbkText.h"
#include "base/Md5Digest.h"
#include "base/ZipExtractor.h"

namespace quill::base {
namespace {

namespace fs = std::filesystem;

// One entry to pack. With utf8Flag false the name goes in without the UTF-8 mark, so the extractor
// has to decode its raw bytes itself.
struct ZipEntry {
  std::string name;  // bytes as stored
  std::string data;
  bool utf8Flag = true;
  // Keeps the data uncompressed, so that a test can find its bytes in the archive and change them.
  bool stored = false;
};

// Writes the archive to disk and returns its bytes. The last argument 0 of zip_source_buffer
// leaves the buffers owned by the caller, so the entries must stay alive and unmoved until
// zip_close.
std::vector<std::uint8_t> MakeZip(const fs::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const ZipEntry& e : entries) {
    zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    const zip_int64_t index =
        zip_file_add(z, e.name.c_str(), s, e.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
    if (e.stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // libzip reads the sources and writes the file only here, so the file can't be read back any
  // earlier.
  zip_close(z);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Md5(const std::string& text) {
  Md5Digest md5;
  md5.Update(text.data(), text.size());
  return md5.FinishHex();
}

// Lists folders as well as files, so one comparison also shows a leftover temporary file or a
// folder nobody asked for. Sorted, because the order of a directory walk is unspecified.
std::vector<std::string> Listing(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.push_back(e.path().lexically_relative(root).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class ZipExtractorTest : public ::testing::Test {
 protected:
  // The archive lies beside Out(), not in it, so Listing(Out()) shows only what was extracted or
  // Put there.
  ZipExtractResult Extract(const std::vector<ZipEntry>& entries, ZipExtractOptions options = {}) {
    auto reader = ZipReader::FromBytes(MakeZip(folder_.path() / "a.zip", entries));
    return ZipExtractor(std::move(options)).ExtractAll(*reader, Out().string());
  }
  fs::path Out() const { return folder_.path() / "out"; }
  std::string Read(const std::string& name) const {
    return test::TempFolder::Read((Out() / name).string());
  }
  void Put(const std::string& name, const std::string& text) const {
    fs::create_directories((Out() / name).parent_path());
    std::ofstream(Out() / name, std::ios::binary) << text;
  }

  test::TempFolder folder_;
};

TEST_F(ZipExtractorTest, NamesDecodeFromGbkUnlessFlaggedUtf8) {
  // The first name is stored as GBK bytes without the flag, the second as flagged UTF-8; both must
  // arrive under their proper names. The folder entry is created but not counted, hence 2 files
  // placed out of 3 entries.
  const ZipExtractResult result = Extract({{base::Utf8ToGbk("脚本/中文.lua"), "gbk", false},
                                           {"数据/名字.txt", "utf8", true},
                                           {"plain/dir/", "", true}});
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(Read("脚本/中文.lua"), "gbk");
  EXPECT_EQ(Read("数据/名字.txt"), "utf8");
  EXPECT_TRUE(fs::is_directory(Out() / "plain/dir"));
  EXPECT_EQ(result.filesPlaced, 2u);
}

TEST_F(ZipExtractorTest, NamesThatLeaveTheFolderWriteNothingOutsideIt) {
  fs::create_directories(Out());
  // Six of the seven names are refused. The last also contains "..", but in/../kept.txt resolves
  // to kept.txt inside the folder, so the decision has to rest on where a path ends, not on its
  // containing dots.
  const ZipExtractResult result = Extract({{"../escaped.txt", "x"},
                                           {"/tmp/absolute.txt", "x"},
                                           {"in/../../up.txt", "x"},
                                           {"C:/drive.txt", "x"},
                                           {"\\back.txt", "x"},
                                           {"", "x"},
                                           {"in/../kept.txt", "kept"}});
  EXPECT_EQ(result.entriesSkipped, 6u);
  // Listed from one level above Out(), so that a file written through "../" would show up. /tmp is
  // beyond this listing and is checked on its own.
  EXPECT_EQ(Listing(folder_.path()), (std::vector<std::string>{"a.zip", "out", "out/kept.txt"}));
  EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

TEST_F(ZipExtractorTest, ReplacedFilesAreWholeAndNoTemporaryFileStays) {
  Put("lua/a.lua", "old a");
  Put("lua/b.lua", "old b");
  const ZipExtractResult result =
      Extract({{"lua/a.lua", std::string(100000, 'n')}, {"lua/c.lua", "c"}});
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(Read("lua/a.lua"), std::string(100000, 'n'));
  EXPECT_EQ(Read("lua/b.lua"), "old b");
  // The exact listing proves that no temporary name is left beside a replaced or a new file.
  EXPECT_EQ(Listing(Out()),
            (std::vector<std::string>{"lua", "lua/a.lua", "lua/b.lua", "lua/c.lua"}));
}

TEST_F(ZipExtractorTest, AnMd5ThatDiffersKeepsTheOldFileAndFailsTheEntry) {
  Put("a.lua", "old");
  Put("b.lua", "old");
  ZipExtractOptions options;
  // The keys are full target paths, not entry names. This digest belongs to other text, so a.lua
  // must be refused before it replaces the old file.
  options.expectedMd5[(Out() / "a.lua").string()] = Md5("not what came");
  // The right digest for b.lua, but in upper case.
  options.expectedMd5[(Out() / "b.lua").string()] = [] {
    std::string upper = Md5("new b");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }();
  const ZipExtractResult result = Extract({{"a.lua", "new a"}, {"b.lua", "new b"}}, options);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find("MD5"), std::string::npos) << result.errors[0];
  EXPECT_EQ(Read("a.lua"), "old");
  EXPECT_EQ(Read("b.lua"), "new b");  // hex digits compared without regard to case
  EXPECT_EQ(Listing(Out()), (std::vector<std::string>{"a.lua", "b.lua"}));
}

TEST_F(ZipExtractorTest, AnExpectedFileTheArchiveLacksFails) {
  ZipExtractOptions options;
  // An expected digest also makes its file required: other.lua alone in the archive does not
  // satisfy it, and the error names the missing target.
  options.expectedMd5[(Out() / "wanted.lua").string()] = Md5("x");
  const ZipExtractResult result = Extract({{"other.lua", "x"}}, options);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find("wanted.lua"), std::string::npos);
}

TEST_F(ZipExtractorTest, ADamagedEntryKeepsItsOldFileWhileTheOthersArePlaced) {
  Put("bad.txt", "old");
  // Both entries are stored, not deflated, so the text can be found as it is in the archive bytes.
  std::vector<std::uint8_t> bytes =
      MakeZip(folder_.path() / "d.zip",
              {{"bad.txt", "0123456789abcdef", true, true}, {"good.txt", "fine", true, true}});
  const std::string text(bytes.begin(), bytes.end());
  // Flips one bit of the first data byte: '0' is 0x30 and becomes 0x10. Sizes and headers stay
  // intact, so the archive still opens and the damage shows only when the entry's data is checked.
  bytes[text.find("0123456789")] ^= 0x20;  // the stored data no longer matches its CRC
  auto reader = ZipReader::FromBytes(std::move(bytes));
  const ZipExtractResult result = ZipExtractor().ExtractAll(*reader, Out().string());
  EXPECT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(Read("bad.txt"), "old");
  EXPECT_EQ(Read("good.txt"), "fine");
  EXPECT_EQ(Listing(Out()), (std::vector<std::string>{"bad.txt", "good.txt"}));
}

TEST_F(ZipExtractorTest, AnArchiveOverTheLimitWritesNothing) {
  ZipExtractOptions options;
  options.maxBytes = 10;
  // 11 bytes against a limit of 10. This throws for the whole archive, whereas a fault in a single
  // entry is collected in result.errors.
  EXPECT_THROW(Extract({{"big.txt", std::string(11, 'x')}}, options), ZipError);
  EXPECT_FALSE(fs::exists(Out() / "big.txt"));
}

TEST_F(ZipExtractorTest, ADirectoryInTheWayFailsOnlyThatEntry) {
  fs::create_directories(Out() / "taken");
  // A file can't take the place of a folder. The entry "free" comes after the failing one, which
  // shows that the run goes on past the error.
  const ZipExtractResult result = Extract({{"taken", "x"}, {"free", "y"}});
  EXPECT_EQ(result.errors.size(), 1u);
  EXPECT_TRUE(fs::is_directory(Out() / "taken"));
  EXPECT_EQ(Read("free"), "y");
}

}  // namespace
}  // namespace quill::base
