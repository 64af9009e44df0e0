/*
 * Exercises the whole-file helpers against a real temporary folder: loading, saving, appending,
 * deleting, MD5 and gzip decompression. Input and expected output come from the test helpers or
 * from system tools such as md5sum and gzip where possible, so a mistake shared by a writer and
 * its reader would still show. Absent content and missing paths are ordinary cases that give
 * nullopt or do nothing, while hashing a missing file or decompressing damaged data throws.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "util/GameUtilsFiles.h"

namespace quill::util {
namespace {

using testing_files::Quote;
using testing_files::ReadText;
using testing_files::RunTool;
using testing_files::TestFolder;
using testing_files::WriteText;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next.
class FileOpsTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::LogCapture log;
  TestFolder folder;
};

TEST_F(FileOpsTest, WholeFileWritesReadsAndAppends) {
  const std::string path = folder / "a.txt";
  GameUtilsFiles::SaveFileText(path, std::string("hello"));
  GameUtilsFiles::SaveFileBytesModeForAppend(path, std::string(" world"));
  EXPECT_EQ(GameUtilsFiles::LoadFileText(path), "hello world");
  // Saving replaces the old content whole: the 11 bytes of text become exactly these 3. Only the
  // append function keeps what was there, and it creates a file that does not exist yet.
  GameUtilsFiles::SaveFileBytes(path, Bytes{0, 1, 2});
  EXPECT_EQ(GameUtilsFiles::LoadFileBytes(path), (Bytes{0, 1, 2}));
  GameUtilsFiles::SaveFileBytesModeForAppend(folder / "new.txt", std::string("made"));
  EXPECT_EQ(ReadText(folder / "new.txt"), "made");
}

// Absent content is different from empty content: treating nullopt as an empty text would cut the
// file to zero bytes.
TEST_F(FileOpsTest, NilContentLeavesAnExistingFileUntouched) {
  const std::string path = folder / "a.txt";
  WriteText(path, "keep");
  GameUtilsFiles::SaveFileBytes(path, std::optional<Bytes>());
  GameUtilsFiles::SaveFileText(path, std::nullopt);
  GameUtilsFiles::SaveFileBytesModeForAppend(path, std::nullopt);
  EXPECT_EQ(ReadText(path), "keep");
}

TEST_F(FileOpsTest, MissingPathsGiveNilOrDoNothing) {
  // nullopt lets a caller tell a missing file from an empty one.
  EXPECT_EQ(GameUtilsFiles::LoadFileText(folder / "none"), std::nullopt);
  EXPECT_EQ(GameUtilsFiles::LoadFileBytes(folder / "none"), std::nullopt);
  EXPECT_FALSE(GameUtilsFiles::FileExists(folder / "none"));
  EXPECT_NO_THROW(GameUtilsFiles::FileDelete(folder / "none"));
  EXPECT_NO_THROW(GameUtilsFiles::DeleteDirectory(folder / "none"));
  EXPECT_FALSE(GameUtilsFiles::FileExists(folder.path().string()));  // a folder is not a file
}

TEST_F(FileOpsTest, TextFilesHonourAByteOrderMark) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The mark picks the decoding and is dropped from the text. FF FE 00 00 begins with the UTF-16
  // mark FF FE, so the longer UTF-32 mark has to win, or the fourth NUL-padded case would not read
  // as "a". Explicit sizes keep embedded NULs, and the literal is split before "a" because a hex
  // escape would swallow that letter.
  const Case cases[] = {
      {"\xEF\xBB\xBFok", "ok"},
      {std::string("\xFF\xFE"
                   "a\0\x2D\x4E",
                   6),
       "a\xE4\xB8\xAD"},
      {std::string("\xFE\xFF\0a", 4), "a"},
      {std::string("\xFF\xFE\0\0"
                   "a\0\0\0",
                   8),
       "a"},
      {"plain \xE4\xB8\xAD", "plain \xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    WriteText(folder / "t.txt", c.bytes);
    EXPECT_EQ(GameUtilsFiles::LoadFileText(folder / "t.txt"), c.text);
  }
}

TEST_F(FileOpsTest, DirectoriesAreMadeWithParentsAndDeletedWithContent) {
  const std::string deep = folder / "x/y/z";
  GameUtilsFiles::CreateDirectory(deep);
  GameUtilsFiles::CreateDirectory(deep);  // already there
  WriteText(deep + "/f.txt", "1");
  // Removes the whole chain below x, including the file in the deepest folder.
  GameUtilsFiles::DeleteDirectory(folder / "x");
  EXPECT_FALSE(fs::exists(folder / "x"));

  // A link to a folder goes, the folder it points to stays.
  GameUtilsFiles::CreateDirectory(folder / "real");
  WriteText(folder / "real/f.txt", "1");
  fs::create_directory_symlink(folder / "real", folder / "link");
  GameUtilsFiles::DeleteDirectory(folder / "link");
  // symlink_status looks at the link itself. A plain exists follows it, and would also report
  // false for a link left dangling after its target was deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
  EXPECT_TRUE(fs::exists(folder / "real/f.txt"));
}

TEST_F(FileOpsTest, Md5OfTextsUsesTheirAsciiForm) {
  EXPECT_EQ(GameUtilsFiles::GetMD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GameUtilsFiles::GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // A character outside ASCII counts as a single "?", not one per UTF-8 byte, so the three bytes
  // here hash like "id?9". The literal is split because "9" would otherwise join the hex escape.
  EXPECT_EQ(GameUtilsFiles::GetMD5String("id\xE4\xB8\xAD"
                                         "9"),
            GameUtilsFiles::GetMD5String("id?9"));
}

TEST_F(FileOpsTest, Md5OfFilesMatchesTheSystemTool) {
  const std::string path = folder / "data.bin";
  std::string content;
  // 13 is odd, so the low byte of i * 13 runs through all 256 values, NUL and line breaks
  // included; reading the file as text or stopping at a NUL would change the digest.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>(i * 13));
  WriteText(path, content);
  // md5sum prints the digest and then the file name; cut keeps the 32 hex digits, and its line
  // break is why "\n" is added below.
  RunTool("md5sum " + Quote(path) + " | cut -c1-32 > " + Quote(folder / "sum.txt"));
  EXPECT_EQ(GameUtilsFiles::MD5file(path) + "\n", ReadText(folder / "sum.txt"));
  try {
    GameUtilsFiles::MD5file(folder / "none");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // Only the start is compared, since the rest of the message may vary with the system's error
    // text.
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
  }
}

TEST_F(FileOpsTest, DecompressReadsTextMadeByTheGzipTool) {
  // The long run of one letter unpacks to far more than its compressed size, so the output has to
  // grow as it is produced.
  const std::string text = "第一行\nsecond line\n" + std::string(100000, 'z');
  WriteText(folder / "t.txt", text);
  RunTool("gzip -c " + Quote(folder / "t.txt") + " > " + Quote(folder / "t.gz"));
  // Two members in a row, as `cat a.gz b.gz` makes.
  RunTool("cat " + Quote(folder / "t.gz") + " " + Quote(folder / "t.gz") + " > " +
          Quote(folder / "tt.gz"));
  EXPECT_EQ(GameUtilsFiles::Decompress(testing_files::ReadAll(folder / "t.gz")), text);
  // Decoding must go on after the first member's end; stopping there would return text once
  // instead of twice.
  EXPECT_EQ(GameUtilsFiles::Decompress(testing_files::ReadAll(folder / "tt.gz")), text + text);

  WriteText(folder / "bom.txt",
            "\xEF\xBB\xBF"
            "marked");
  RunTool("gzip -c " + Quote(folder / "bom.txt") + " > " + Quote(folder / "bom.gz"));
  // The unpacked bytes are treated like a loaded text file: the UTF-8 mark does not reach the
  // caller.
  EXPECT_EQ(GameUtilsFiles::Decompress(testing_files::ReadAll(folder / "bom.gz")), "marked");
}

TEST_F(FileOpsTest, DecompressRejectsDataThatIsNotWholeGzip) {
  WriteText(folder / "t.txt", std::string(5000, 'q'));
  RunTool("gzip -c " + Quote(folder / "t.txt") + " > " + Quote(folder / "t.gz"));
  Bytes gz = testing_files::ReadAll(folder / "t.gz");
  // The first half lacks the end of the stream with its checksum and length, so returning the part
  // decoded so far would hide the loss.
  const Bytes truncated(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2));
  const Bytes notGzip = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_THROW(GameUtilsFiles::Decompress(truncated), std::runtime_error);
  EXPECT_THROW(GameUtilsFiles::Decompress(notGzip), std::runtime_error);
  // No bytes at all are an error too, not an empty text.
  EXPECT_THROW(GameUtilsFiles::Decompress(Bytes{}), std::runtime_error);
}

TEST_F(FileOpsTest, FactoriesGiveFreshObjects) {
  auto writer = GameUtilsFiles::NewByteBuffer();
  writer->WriteInt(5);
  auto reader = GameUtilsFiles::NewByteBuffer(writer->ToBytes());
  EXPECT_EQ(reader->ReadInt(), 5);
  EXPECT_THROW(reader->WriteInt(1), net::ByteBufferError);  // over given bytes: no growth
  auto list = GameUtilsFiles::NewList();
  list->Add("a");
  list->Add("b");
  EXPECT_EQ(list->Count(), 2);
  // A second list starts empty although the first holds two items, so nothing is shared between
  // calls.
  EXPECT_EQ(GameUtilsFiles::NewList()->Count(), 0);
}

}  // namespace
}  // namespace quill::util
