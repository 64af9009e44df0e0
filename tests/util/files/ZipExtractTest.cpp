/*
 * Extracts real archives, made by Info-ZIP or a Python script, into a temporary folder and checks
 * files, log and errors. An archive can be unpacked whole, by path or by bytes, or stepwise:
 * GetZipInputStream opens it, then UnzipOneFiles handles one entry per call until it returns null.
 * Trouble with a single entry is logged and the others still extract, while an unreadable or too
 * large archive raises ZipError before files are written. The compressed-size total of stepwise
 * runs is read and set through static functions, not through the reader.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "host/Settings.h"
#include "util/GameUtilsFiles.h"

namespace quill::util {
namespace {

using testing_files::MakeZipScript;
using testing_files::Quote;
using testing_files::ReadAll;
using testing_files::ReadText;
using testing_files::RunTool;
using testing_files::TestFolder;
using testing_files::WriteText;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class ZipExtractTest : public ::testing::Test {
 protected:
  // An archive made by the Python script, entries as NAME=TEXT.
  std::string MakeZip(const std::string& name, const std::string& mode,
                      const std::vector<std::string>& entries) {
    std::string command =
        "python3 " + Quote(MakeZipScript()) + " " + Quote(folder / name) + " " + mode;
    // Quoting hands each entry to the script unchanged, although names here contain backslashes
    // and other characters the shell would interpret.
    for (const auto& e : entries) command += " " + Quote(e);
    RunTool(command);
    return folder / name;
  }

  // An archive made by Info-ZIP's zip from a folder tree with a sub-folder.
  std::string MakeInfoZipArchive() {
    WriteText(folder / "src/top.txt", "top level\n");
    // The long run of one letter gives an entry that compresses well; the binary file below holds
    // a NUL, so its size is given explicitly.
    WriteText(folder / "src/sub/inner.txt", std::string(20000, 'i'));
    WriteText(folder / "src/sub/deeper/leaf.bin", std::string("\0\1\2\3", 4));
    // Running zip inside src makes the entry names relative to it, and the archive lies outside
    // src, so it cannot take itself in.
    RunTool("cd " + Quote(folder / "src") + " && zip -q -r " + Quote(folder / "infozip.zip") +
            " .");
    return folder / "infozip.zip";
  }

  // The compressed-size total that Info-ZIP's zipinfo reports for an archive: a source
  // independent of the reader under test.
  static std::int64_t ZipinfoCompressedTotal(const std::string& archive) {
    const std::string command = "zipinfo -t " + Quote(archive);
    FILE* pipe = popen(command.c_str(), "r");
    // Every failure gives -1, which the caller's check for a total above 0 turns into a failed
    // test.
    if (!pipe) return -1;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    // "3 files, 3502 bytes uncompressed, 28 bytes compressed:  99.2%"
    long long files = 0, uncompressed = 0, compressed = -1;
    // All three numbers must match, so a changed output format is not read as a total. For the
    // line above the result is 28. The format spells "files", so it fits archives with more than
    // one entry.
    if (!read || std::sscanf(line, "%lld files, %lld bytes uncompressed, %lld bytes compressed",
                             &files, &uncompressed, &compressed) != 3)
      return -1;
    return compressed;
  }

  engine::World world;
  engine::LogCapture log;
  TestFolder folder;
};

TEST_F(ZipExtractTest, InfoZipArchiveWithSubFoldersExtractsByPathAndByBytes) {
  const std::string archive = MakeInfoZipArchive();
  GameUtilsFiles::UnzipFileByPath(archive, folder / "out1");
  GameUtilsFiles::UnzipFileByBytes(ReadAll(archive), folder / "out2");
  for (const char* out : {"out1", "out2"}) {
    const std::string base = folder / out;
    EXPECT_EQ(ReadText(base + "/top.txt"), "top level\n");
    EXPECT_EQ(ReadText(base + "/sub/inner.txt"), std::string(20000, 'i'));
    EXPECT_EQ(ReadText(base + "/sub/deeper/leaf.bin"), std::string("\0\1\2\3", 4));
  }
  // The archive also holds entries for the folders themselves; these must not be reported as
  // failed files.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "解压错误")) << log.Text();
}

// Below the data folder an unpack leaves its durable record in the data folder's journal,
// which the next start after a power cut checks; elsewhere there is none to leave.
TEST_F(ZipExtractTest, UnpacksBelowTheDataFolderAreJournaledThere) {
  // Set before the first unpack, because the data folder below is derived from this path.
  world.application().persistentDataPath = folder / "persistent";
  const std::string data = folder / "persistent/Downloads/StreamingAssets";
  const std::string archive = MakeZip("j.zip", "raw", {"lua/a.lua=a", "b.txt=b"});
  GameUtilsFiles::UnzipFileByPath(archive, data + "/sub");
  GameUtilsFiles::UnzipFileByPath(archive, folder / "elsewhere");
  EXPECT_EQ(ReadText(data + "/sub/lua/a.lua"), "a");
  EXPECT_EQ(ReadText(folder / "elsewhere/b.txt"), "b");
  std::vector<std::string> records;
  for (const auto& entry : fs::directory_iterator(data + "/unpack-journal"))
    records.push_back(ReadText(entry.path().string()));
  // Two unpacks ran but only one record exists: the one into "elsewhere" left none.
  ASSERT_EQ(records.size(), 1u);
  // Names are recorded relative to the data folder, not to the output folder, so the file appears
  // with "sub/" in front. The leading space and the line break pin down the whole name.
  EXPECT_NE(records[0].find(" sub/lua/a.lua\n"), std::string::npos) << records[0];
  EXPECT_NE(records[0].find(" sub/b.txt\n"), std::string::npos) << records[0];
}

TEST_F(ZipExtractTest, GbkNamesExtractUnderTheirChineseNames) {
  // The archive holds a folder entry, a file inside that folder and a file at the top, so names
  // are decoded for each of these kinds.
  const std::string archive =
      MakeZip("gbk.zip", "gbk", {"资源/", "资源/图片说明.txt=图片", "根目录.txt=根"});
  GameUtilsFiles::UnzipFileByPath(archive, folder / "out");
  EXPECT_EQ(ReadText(folder / "out/资源/图片说明.txt"), "图片");
  EXPECT_EQ(ReadText(folder / "out/根目录.txt"), "根");
}

TEST_F(ZipExtractTest, Utf8FlaggedNamesStayUtf8) {
  // Decoding these UTF-8 bytes as GBK would give other names, so the name's encoding has to be
  // chosen by the entry's flag.
  const std::string archive = MakeZip("utf8.zip", "utf8", {"ünïcödé/文件.txt=u"});
  GameUtilsFiles::UnzipFileByBytes(ReadAll(archive), folder / "out");
  EXPECT_EQ(ReadText(folder / "out/ünïcödé/文件.txt"), "u");
}

TEST_F(ZipExtractTest, DirectoryEntryThenItsFileAlsoWhenTheFolderExists) {
  const std::string archive = MakeZip("dir.zip", "raw", {"a/", "a/b.txt=bee"});
  for (int round = 0; round < 2; ++round) {  // the second time, folder a is already there
    GameUtilsFiles::UnzipFileByPath(archive, folder / "out");
    EXPECT_EQ(ReadText(folder / "out/a/b.txt"), "bee");
  }
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "解压错误")) << log.Text();
}

TEST_F(ZipExtractTest, EntriesThatLeaveTheOutputFolderAreSkippedAndLogged) {
  // Five of the seven names are refused: a leading "..", an absolute path, a path that climbs out
  // midway, a drive letter and a backslash form. "a/../fine.txt" contains ".." too but resolves to
  // fine.txt inside the folder, so the resolved path decides, not the mere presence of "..".
  const std::string archive =
      MakeZip("evil.zip", "raw",
              {"../escaped.txt=1", "/absolute.txt=2", "a/../../climb.txt=3", "C:/drive.txt=4",
               "a/../fine.txt=5", "ok.txt=6", "..\\back.txt=7"});
  // The output is one level below out, so an entry that climbs one step would land in out, where
  // the checks below can see it.
  GameUtilsFiles::UnzipFileByPath(archive, folder / "out/inner");
  EXPECT_EQ(ReadText(folder / "out/inner/ok.txt"), "6");
  EXPECT_EQ(ReadText(folder / "out/inner/fine.txt"), "5");
  EXPECT_FALSE(fs::exists(folder / "out/escaped.txt"));
  EXPECT_FALSE(fs::exists(folder / "out/climb.txt"));
  EXPECT_FALSE(fs::exists(folder / "out/back.txt"));
  EXPECT_FALSE(fs::exists("/absolute.txt"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "解压跳过"), 5u) << log.Text();
  // Nothing else was written anywhere in the test folder.
  std::size_t files = 0;
  // Counts regular files only, since folders may have been made on the way; the two expected are
  // ok.txt and fine.txt.
  for (const auto& e : fs::recursive_directory_iterator(folder.path() / "out"))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 2u);
}

TEST_F(ZipExtractTest, StepwiseExtractionCountsCompressedSizes) {
  const std::string archive = MakeZip(
      "three.zip", "raw",
      {"one.txt=" + std::string(3000, '1'), "two.txt=22", "three.txt=" + std::string(500, 'x')});
  auto reader = GameUtilsFiles::GetZipInputStream(ReadAll(archive), folder / "out");
  ASSERT_TRUE(reader);
  EXPECT_EQ(GameUtilsFiles::GetCurrZipSize(), 0);
  // Computed by another program, so an error in the reader's own sizes cannot cancel out.
  const std::int64_t expectedSum = ZipinfoCompressedTotal(archive);
  ASSERT_GT(expectedSum, 0);
  int steps = 0;
  // Each call extracts one entry and returns the same reader; the call after the last entry
  // returns null and is not counted in steps, so three entries give 3.
  while (auto next = GameUtilsFiles::UnzipOneFiles(reader, folder / "out")) {
    EXPECT_EQ(next, reader);
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(GameUtilsFiles::GetCurrZipSize(), expectedSum);
  EXPECT_EQ(ReadText(folder / "out/two.txt"), "22");
  EXPECT_EQ(ReadText(folder / "out/three.txt"), std::string(500, 'x'));

  // An odd value left over from earlier shows that opening an archive resets the total, and that
  // it does not just happen to be 0.
  GameUtilsFiles::SetCurrZipSize(77);
  EXPECT_TRUE(GameUtilsFiles::GetZipInputStream(ReadAll(archive), folder / "again"));
  EXPECT_EQ(GameUtilsFiles::GetCurrZipSize(), 0);
}

TEST_F(ZipExtractTest, StepwiseExtractionPassesOverUnsafeEntries) {
  // The refused entry comes first, so a null returned for it would end a caller's loop before
  // y.txt was reached. Null is reserved for the end of the archive.
  const std::string archive = MakeZip("evil.zip", "raw", {"../x.txt=1", "y.txt=2"});
  auto reader = GameUtilsFiles::GetZipInputStream(ReadAll(archive), folder / "out");
  EXPECT_EQ(GameUtilsFiles::UnzipOneFiles(reader, folder / "out"),
            reader);  // passed over, not the end
  EXPECT_EQ(GameUtilsFiles::UnzipOneFiles(reader, folder / "out"), reader);
  EXPECT_EQ(GameUtilsFiles::UnzipOneFiles(reader, folder / "out"), nullptr);
  EXPECT_FALSE(fs::exists(folder / "x.txt"));
  EXPECT_EQ(ReadText(folder / "out/y.txt"), "2");
}

TEST_F(ZipExtractTest, EmptyOutputFolderOrNilBytesDoNothing) {
  const std::string archive = MakeZip("a.zip", "raw", {"a.txt=1"});
  // An empty folder name gives no reader at all, so a loop that runs while there is a reader ends
  // at once.
  EXPECT_EQ(GameUtilsFiles::GetZipInputStream(ReadAll(archive), ""), nullptr);
  EXPECT_NO_THROW(GameUtilsFiles::UnzipFileByBytes(std::nullopt, folder / "out"));
  EXPECT_NO_THROW(GameUtilsFiles::UnzipFileByBytes(ReadAll(archive), ""));
  EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(ZipExtractTest, UnreadableArchivesRaise) {
  // Starts with the signature of a real local file header, so looking at the first four bytes is
  // not enough to accept it.
  const Bytes junk = {'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'z', 'i', 'p'};
  EXPECT_THROW(GameUtilsFiles::UnzipFileByBytes(junk, folder / "out"), base::ZipError);
  EXPECT_THROW(GameUtilsFiles::GetZipInputStream(junk, folder / "out"), base::ZipError);
  // A missing file raises the same error type as a damaged archive, so callers need one handler
  // for both.
  EXPECT_THROW(GameUtilsFiles::UnzipFileByPath(folder / "missing.zip", folder / "out"),
               base::ZipError);
}

TEST_F(ZipExtractTest, ADamagedEntryIsLoggedAndTheRestStillExtracts) {
  const std::string archive =
      MakeZip("two.zip", "raw", {"bad.txt=" + std::string(4000, 'b'), "good.txt=g"});
  // 7 is the length of "bad.txt", so the changed index 30 + 7 + 5 = 42 lies five bytes past the
  // start of the compressed data. The headers stay intact and the archive still opens.
  Bytes bytes = ReadAll(archive);
  // Flip a byte inside the first entry's compressed data (after its 30-byte local header and name).
  bytes[30 + 7 + 5] ^= 0xFF;
  GameUtilsFiles::UnzipFileByBytes(bytes, folder / "out");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "解压错误: ")) << log.Text();
  EXPECT_EQ(ReadText(folder / "out/good.txt"), "g");
  EXPECT_FALSE(fs::exists(folder / "out/bad.txt"));  // no half-written file left behind
}

// The declared size must act as a limit while writing: the checksum fits the longer data and would
// not reveal the difference.
TEST_F(ZipExtractTest, AnEntryLargerThanItsDeclaredSizeIsAnErrorAndLeavesNoFile) {
  // Both records say 10 bytes; the data holds 100 000 (and its CRC is right for them).
  const std::string archive = MakeZip("liar.zip", "understated",
                                      {"big.txt=" + std::string(100000, 'b'), "ok.txt=0123456789"});
  for (const char* how : {"whole", "stepwise"}) {
    SCOPED_TRACE(how);
    const std::string out = folder / (std::string("out-") + how);
    // Without this, the message logged by the first round would satisfy the check in the second.
    log.Clear();
    if (std::string(how) == "whole") {
      GameUtilsFiles::UnzipFileByPath(archive, out);
    } else {
      auto reader = GameUtilsFiles::GetZipInputStream(ReadAll(archive), out);
      // The loop must run on past the failed entry, or ok.txt would never be extracted. That entry
      // holds exactly 10 bytes, so its declared size is right.
      while (GameUtilsFiles::UnzipOneFiles(reader, out)) {
      }
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "declares")) << log.Text();
    EXPECT_FALSE(fs::exists(out + "/big.txt"));
    EXPECT_EQ(ReadText(out + "/ok.txt"), "0123456789");
  }
}

TEST_F(ZipExtractTest, AnArchiveThatUnpacksPastTheLimitIsRefusedBeforeAnythingIsWritten) {
  // Each entry's 3000 bytes fit under 4000 but their sum of 6000 does not, so the total has to be
  // added up before the first entry is written.
  host::Settings::Instance().LoadText(R"({"files": {"maxExtractBytes": 4000}})", "test settings");
  EXPECT_EQ(GameUtilsFiles::MaxExtractBytes(), 4000u);
  const std::string archive = MakeZip(
      "big.zip", "raw", {"a.txt=" + std::string(3000, 'a'), "b.txt=" + std::string(3000, 'b')});
  const std::string out = folder / "out";
  try {
    GameUtilsFiles::UnzipFileByBytes(ReadAll(archive), out);
    ADD_FAILURE() << "not refused";
  } catch (const base::ZipError& e) {
    EXPECT_NE(std::string(e.what()).find("6000 bytes, more than the extraction limit of 4000"),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(GameUtilsFiles::UnzipFileByPath(archive, out), base::ZipError);
  EXPECT_THROW(GameUtilsFiles::GetZipInputStream(ReadAll(archive), out), base::ZipError);
  EXPECT_FALSE(fs::exists(out + "/a.txt"));

  // One entry of 3000 bytes stays under the same limit and extracts, so it is the size that caused
  // the refusal.
  const std::string small = MakeZip("small.zip", "raw", {"a.txt=" + std::string(3000, 'a')});
  GameUtilsFiles::UnzipFileByPath(small, out);
  EXPECT_EQ(ReadText(out + "/a.txt"), std::string(3000, 'a'));
}

TEST_F(ZipExtractTest, AnArchiveLargerThanTheFreeSpaceIsRefused) {
  // 300 entries that declare almost 4 GiB each: more than any test machine has free, and
  // the limit is raised out of the way, so the free space must stop it.
  host::Settings::Instance().LoadText(R"({"files": {"maxExtractBytes": 1e19}})", "test settings");
  std::vector<std::string> entries;
  // Each entry really holds one letter, so the archive stays small; only the declared sizes add
  // up, to roughly 1.2 TiB.
  for (int i = 0; i < 300; ++i) entries.push_back("e" + std::to_string(i) + ".txt=x");
  const std::string archive = MakeZip("huge.zip", "overstated", entries);
  try {
    GameUtilsFiles::UnzipFileByPath(archive, folder / "out");
    ADD_FAILURE() << "not refused";
  } catch (const base::ZipError& e) {
    // The wording matters: the extraction limit raises ZipError too, and only this text shows that
    // the free space was the reason.
    EXPECT_NE(std::string(e.what()).find("bytes free"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(folder / "out/e0.txt"));
}

}  // namespace
}  // namespace quill::util
