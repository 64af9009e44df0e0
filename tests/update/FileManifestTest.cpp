// The manifest rules of the update screen: versions, lines, the comparison, the paths.
#include <gtest/gtest.h>

#include "update/FileManifest.h"

namespace quill::update {
namespace {

// The number is the text read as a decimal and multiplied by 100, so "1.1" and "1.10" are the same
// version. "0.29" guards the precision: in double, 0.29 * 100 falls just below 29 and would be cut
// to 28. White space around the number and a leading plus are accepted; trailing text, a comma or
// "nan" gives no number.
TEST(FileManifestTest, VersionsFollowTheFloatRule) {
  const struct {
    const char* text;
    std::optional<std::int32_t> number;
  } cases[] = {
      {"1.05", 105},          {"2", 200},
      {"1.10", 110},          {"0", 0},
      {" 1.05\r", 105},       {"0.29", 29},
      {"1.1", 110},           {"+3.5", 350},
      {"4.99", 499},          {"1.0.0", std::nullopt},
      {"", std::nullopt},     {"v1", std::nullopt},
      {"1,05", std::nullopt}, {"nan", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
}

TEST(FileManifestTest, OnlyLinesOfExactlyTwoFieldsAreEntries) {
  FileMd5Map files;
  // The version line has one field, and two other lines have three because of the space in a path
  // and the extra word, so these are dropped along with the blank line. The later ddd replaces aaa
  // but keeps the first position of lua/a.lua.
  AddLocalManifestLines(SplitManifestLines("1.05\naaa lua/a.lua\r\n\nbbb lua/b c.lua\n"
                                           "ccc lua/c.lua extra\nddd lua/a.lua\neee data/x\n"),
                        files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.entries()[0], (std::pair<std::string, std::string>{"lua/a.lua", "ddd"}));
  EXPECT_EQ(files.entries()[1], (std::pair<std::string, std::string>{"data/x", "eee"}));
  // Entries hold the path first, but the written line puts the MD5 first, as in the input.
  EXPECT_EQ(FormatLocalManifest("1.05", files), "1.05\nddd lua/a.lua\neee data/x\n");
}

TEST(FileManifestTest, TheMapKeepsFirstOrderAndFindsEveryPathAsItGrows) {
  FileMd5Map files;
  // Enough entries to make the storage grow many times, so a lookup that did not survive growth
  // would fail below.
  for (int i = 0; i < 5000; ++i) files.Set("lua/f" + std::to_string(i), "m" + std::to_string(i));
  // Setting an existing path replaces its value in place: neither the size nor the order may
  // change.
  for (int i = 0; i < 5000; i += 7) files.Set("lua/f" + std::to_string(i), "new");
  ASSERT_EQ(files.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    const std::string* md5 = files.Find("lua/f" + std::to_string(i));
    ASSERT_NE(md5, nullptr) << i;
    EXPECT_EQ(*md5, i % 7 == 0 ? "new" : "m" + std::to_string(i));
    EXPECT_EQ(files.entries()[static_cast<std::size_t>(i)].first, "lua/f" + std::to_string(i));
  }
  EXPECT_EQ(files.Find("lua/f5000"), nullptr);
  files.Clear();
  // Clearing has to empty the lookup as well as the list, and the map must be usable again
  // afterwards.
  EXPECT_EQ(files.Find("lua/f1"), nullptr);
  files.Set("a", "b");
  EXPECT_EQ(*files.Find("a"), "b");
}

// MD5s are compared with case, so ABC against abc is queued. A path listed twice is queued twice,
// and the last MD5 wins.
TEST(FileManifestTest, ThePlanQueuesWhatDiffersInOrderAndSkipsUnsafePaths) {
  FileMd5Map local;
  local.Set("lua/same.lua", "aaa");
  local.Set("lua/case.lua", "abc");
  const std::string server =
      "1.05\naaa lua/same.lua\nABC lua/case.lua\nnew lua/new/dir.lua\nx lua/twice.lua\n"
      "y lua/twice.lua\nz /etc/passwd\nz ../outside\nz lua/../../up\nz lua/ok/../fine\n"
      "z lua/with space\nz \n";
  const UpdatePlan plan = PlanUpdate(server, local, 105);
  EXPECT_FALSE(plan.serverOlder);
  EXPECT_EQ(plan.queue,
            (std::vector<std::string>{"lua/case.lua", "lua/new/dir.lua", "lua/twice.lua",
                                      "lua/twice.lua", "lua/ok/../fine"}));
  // Three paths count as unsafe: the absolute one and the two that climb above the root.
  // lua/ok/../fine stays below it and is queued as written. The line with a space in its path and
  // the one with no path are not entries, so they are not counted.
  EXPECT_EQ(plan.serverMd5.at("lua/twice.lua"), "y");
  EXPECT_EQ(plan.unsafePaths, 3u);
}

// The local version is 105. A server at 104 is older, and so is one whose first line is not a
// number. An equal version still goes through the comparison.
TEST(FileManifestTest, AnOlderServerManifestUpdatesNothing) {
  FileMd5Map local;
  EXPECT_TRUE(PlanUpdate("1.04\nx lua/a.lua\n", local, 105).serverOlder);
  EXPECT_TRUE(PlanUpdate("not a number\nx lua/a.lua\n", local, 105).serverOlder);
  EXPECT_FALSE(PlanUpdate("1.05\nx lua/a.lua\n", local, 105).serverOlder);
  EXPECT_EQ(PlanUpdate("1.06\nx lua/a.lua\n", local, 105).queue.size(), 1u);
}

// Only the last extension of the file name is replaced, so a.b.lua becomes a.b.zip. A dot in a
// folder name is not an extension, and a name without one gets .zip appended.
TEST(FileManifestTest, ArchivePathsReplaceTheFileNamesExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"lua/Main.lua", "StreamingAssets/lua/Main.zip"},
      {"data/config", "StreamingAssets/data/config.zip"},
      {"lua/a.b.lua", "StreamingAssets/lua/a.b.zip"},
      {"dir.v2/file", "StreamingAssets/dir.v2/file.zip"},
      {"top.txt", "StreamingAssets/top.zip"},
  };
  for (const auto& [path, archive] : cases) EXPECT_EQ(ArchivePathOf(path), archive) << path;
}

// Dot segments are allowed as long as the path does not climb above its start and ends at a file:
// lua/x/../y.lua passes, while a/.. leads back to the folder itself and lua/ names no file.
TEST(FileManifestTest, SafePathsStayBelowTheDataFolder) {
  for (const char* good : {"lua/a.lua", "a", "lua/x/../y.lua", "lua/./b"})
    EXPECT_TRUE(IsSafeManifestPath(good)) << good;
  for (const char* bad :
       {"", "/abs", "\\abs", "C:/win", "..", "../x", "a/../../x", "lua/", ".", "a/.."})
    EXPECT_FALSE(IsSafeManifestPath(bad)) << bad;
  // The explicit length of 3 keeps the embedded null in the view; without it the view would end
  // after "a" and the path would pass.
  EXPECT_FALSE(IsSafeManifestPath(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace quill::update
