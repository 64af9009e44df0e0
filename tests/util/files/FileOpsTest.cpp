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

class FileOpsTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::LogCapture log;
  TestFolder folder;
};

TEST_F(FileOpsTest, WholeFileWritesReadsAndAppends) {
  const std::string path = folder / "a.txt";
  GameUtils::SaveFileText(path, std::string("hello"));
  GameUtils::SaveFileBytesModeForAppend(path, std::string(" world"));
  EXPECT_EQ(GameUtils::LoadFileText(path), "hello world");
  GameUtils::SaveFileBytes(path, Bytes{0, 1, 2});
  EXPECT_EQ(GameUtils::LoadFileBytes(path), (Bytes{0, 1, 2}));
  GameUtils::SaveFileBytesModeForAppend(folder / "new.txt", std::string("made"));
  EXPECT_EQ(ReadText(folder / "new.txt"), "made");
}

TEST_F(FileOpsTest, NilContentLeavesAnExistingFileUntouched) {
  const std::string path = folder / "a.txt";
  WriteText(path, "keep");
  GameUtils::SaveFileBytes(path, std::optional<Bytes>());
  GameUtils::SaveFileText(path, std::nullopt);
  GameUtils::SaveFileBytesModeForAppend(path, std::nullopt);
  EXPECT_EQ(ReadText(path), "keep");
}

TEST_F(FileOpsTest, MissingPathsGiveNilOrDoNothing) {
  EXPECT_EQ(GameUtils::LoadFileText(folder / "none"), std::nullopt);
  EXPECT_EQ(GameUtils::LoadFileBytes(folder / "none"), std::nullopt);
  EXPECT_FALSE(GameUtils::FileExists(folder / "none"));
  EXPECT_NO_THROW(GameUtils::FileDelete(folder / "none"));
  EXPECT_NO_THROW(GameUtils::DeleteDirectory(folder / "none"));
  EXPECT_FALSE(GameUtils::FileExists(folder.path().string()));  // a folder is not a file
}

TEST_F(FileOpsTest, TextFilesHonourAByteOrderMark) {
  struct Case {
    std::string bytes;
    std::string text;
  };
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
    EXPECT_EQ(GameUtils::LoadFileText(folder / "t.txt"), c.text);
  }
}

TEST_F(FileOpsTest, DirectoriesAreMadeWithParentsAndDeletedWithContent) {
  const std::string deep = folder / "x/y/z";
  GameUtils::CreateDirectory(deep);
  GameUtils::CreateDirectory(deep);  // already there
  WriteText(deep + "/f.txt", "1");
  GameUtils::DeleteDirectory(folder / "x");
  EXPECT_FALSE(fs::exists(folder / "x"));

  // A link to a folder goes, the folder it points to stays.
  GameUtils::CreateDirectory(folder / "real");
  WriteText(folder / "real/f.txt", "1");
  fs::create_directory_symlink(folder / "real", folder / "link");
  GameUtils::DeleteDirectory(folder / "link");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
  EXPECT_TRUE(fs::exists(folder / "real/f.txt"));
}

TEST_F(FileOpsTest, Md5OfTextsUsesTheirAsciiForm) {
  EXPECT_EQ(GameUtils::GetMD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GameUtils::GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GameUtils::GetMD5String("id\xE4\xB8\xAD"
                                    "9"),
            GameUtils::GetMD5String("id?9"));
}

TEST_F(FileOpsTest, Md5OfFilesMatchesTheSystemTool) {
  const std::string path = folder / "data.bin";
  std::string content;
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>(i * 13));
  WriteText(path, content);
  RunTool("md5sum " + Quote(path) + " | cut -c1-32 > " + Quote(folder / "sum.txt"));
  EXPECT_EQ(GameUtils::MD5file(path) + "\n", ReadText(folder / "sum.txt"));
  try {
    GameUtils::MD5file(folder / "none");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
  }
}

TEST_F(FileOpsTest, DecompressReadsTextMadeByTheGzipTool) {
  const std::string text = "第一行\nsecond line\n" + std::string(100000, 'z');
  WriteText(folder / "t.txt", text);
  RunTool("gzip -c " + Quote(folder / "t.txt") + " > " + Quote(folder / "t.gz"));
  // Two members in a row, as `cat a.gz b.gz` makes.
  RunTool("cat " + Quote(folder / "t.gz") + " " + Quote(folder / "t.gz") + " > " +
          Quote(folder / "tt.gz"));
  EXPECT_EQ(GameUtils::Decompress(testing_files::ReadAll(folder / "t.gz")), text);
  EXPECT_EQ(GameUtils::Decompress(testing_files::ReadAll(folder / "tt.gz")), text + text);

  WriteText(folder / "bom.txt",
            "\xEF\xBB\xBF"
            "marked");
  RunTool("gzip -c " + Quote(folder / "bom.txt") + " > " + Quote(folder / "bom.gz"));
  EXPECT_EQ(GameUtils::Decompress(testing_files::ReadAll(folder / "bom.gz")), "marked");
}

TEST_F(FileOpsTest, DecompressRejectsDataThatIsNotWholeGzip) {
  WriteText(folder / "t.txt", std::string(5000, 'q'));
  RunTool("gzip -c " + Quote(folder / "t.txt") + " > " + Quote(folder / "t.gz"));
  Bytes gz = testing_files::ReadAll(folder / "t.gz");
  const Bytes truncated(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2));
  const Bytes notGzip = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_THROW(GameUtils::Decompress(truncated), std::runtime_error);
  EXPECT_THROW(GameUtils::Decompress(notGzip), std::runtime_error);
  EXPECT_THROW(GameUtils::Decompress(Bytes{}), std::runtime_error);
}

TEST_F(FileOpsTest, FactoriesGiveFreshObjects) {
  auto writer = GameUtils::NewByteBuffer();
  writer->WriteInt(5);
  auto reader = GameUtils::NewByteBuffer(writer->ToBytes());
  EXPECT_EQ(reader->ReadInt(), 5);
  EXPECT_THROW(reader->WriteInt(1), ByteBufferError);  // over given bytes: no growth
  auto list = GameUtils::NewList();
  list->Add("a");
  list->Add("b");
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(GameUtils::NewList()->Count(), 0);
}

}  // namespace
}  // namespace quill::util
