// The steps every durable write is made of: a write that loses no byte, exclusive creation
// that no planted name redirects, removal, reads that refuse what is not a plain file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "../platform/TempFolder.h"
#include "base/AtomicFileWriter.h"
#include "base/DurableFile.h"

namespace quill::base {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DurableFileTest, WriteAllGoesOnAcrossShortWritesUntilEveryByteIsOut) {
  // A pipe takes 64 KiB at a time: 4 MiB needs many short writes while the reader drains it.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string bytes(4 << 20, '\0');
  // The pattern repeats every 251 bytes, which divides neither 4096 nor 65536, so a lost or
  // doubled block shifts everything after it and shows in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
  std::string received;
  // The reader has to run beside the write: on one thread the pipe would fill up and the write
  // would block forever.
  std::thread reader([&] {
    char block[4096];
    for (ssize_t n; (n = ::read(fds[0], block, sizeof block)) > 0;)
      received.append(block, static_cast<std::size_t>(n));
  });
  DurableFile::WriteAll(fds[1], bytes, "the pipe");
  ::close(fds[1]);
  // The reader's loop ends when read returns 0, which happens only once the write end is closed.
  // Joining before that close would hang.
  reader.join();
  ::close(fds[0]);
  // A plain true or false keeps a failure from printing 4 MiB twice.
  EXPECT_TRUE(received == bytes);
}

TEST(DurableFileTest, FailuresOfAnOpenFileThrowNamingIt) {
  test::TempFolder folder;
  const std::string path = (folder.path() / "read-only").string();
  std::ofstream(path) << "x";
  // The descriptor is valid but not open for writing, so write fails with EBADF whatever the
  // user's rights, even for root.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  try {
    DurableFile::WriteAll(fd, std::string_view("more"), path);
    FAIL() << "a write to a read-only descriptor succeeded";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + path), std::string::npos) << e.what();
    EXPECT_EQ(e.code().value(), EBADF);
  }
  ::close(fd);
  // -1 is never an open descriptor. The calls that take a descriptor report that, unlike those
  // that take a path and open it themselves, tested next.
  EXPECT_THROW(DurableFile::SyncData(-1, path), std::system_error);
  EXPECT_THROW(DurableFile::Sync(-1, path), std::system_error);
}

TEST(DurableFileTest, PathsThatCannotBeOpenedHaveNothingToSync) {
  test::TempFolder folder;
  const std::string gone = (folder.path() / "gone").string();
  EXPECT_NO_THROW(DurableFile::SyncDataOf(gone));
  EXPECT_NO_THROW(DurableFile::SyncFolder(gone));
  // A missing folder may stand in the list beside an existing one without making the call throw.
  EXPECT_NO_THROW(DurableFile::SyncFolders({gone, folder.path().string()}));
  EXPECT_NO_THROW(DurableFile::SyncFolderOf(gone + "/deeper/file"));
  EXPECT_NO_THROW(DurableFile::SyncFileSystem(gone));
  // The three shapes of a path: a parent with a name, a parent that is the root and keeps its
  // slash, and a bare name, whose folder is the current one.
  EXPECT_EQ(DurableFile::FolderOf("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(DurableFile::FolderOf("/c.txt"), "/");
  EXPECT_EQ(DurableFile::FolderOf("c.txt"), ".");
}

TEST(DurableFileTest, RemoveDurablyRemovesAFileAndTakesAMissingOneAsDone) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "manifest.txt";
  std::ofstream(file) << "x";
  DurableFile::RemoveDurably(file.string());
  EXPECT_FALSE(fs::exists(file));
  // Removing again is not an error, so a caller may repeat the step without first checking whether
  // it was already done.
  EXPECT_NO_THROW(DurableFile::RemoveDurably(file.string()));
  fs::create_directories(folder.path() / "a folder");
  // Only a missing name counts as done. A folder is refused with an exception and stays where it
  // is.
  EXPECT_THROW(DurableFile::RemoveDurably((folder.path() / "a folder").string()),
               std::system_error);
  EXPECT_TRUE(fs::is_directory(folder.path() / "a folder"));
}

TEST(DurableFileTest, CreateExclusiveNeverFollowsOrReusesANameAlreadyThere) {
  test::TempFolder folder;
  const std::string prefix = (folder.path() / "target.~tmp").string();
  std::set<std::string> names;
  for (int i = 0; i < 64; ++i) {
    std::string path;
    // The same prefix is used 64 times while the earlier files still exist, so each call has to
    // find a name that is not taken. The name it chose comes back in path.
    const int fd = DurableFile::CreateExclusive(prefix, ".rec", 0600, path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(path.starts_with(prefix) && path.ends_with(".rec")) << path;
    // The 4 is the length of ".rec"; the varying part between prefix and ending has a fixed
    // length.
    EXPECT_EQ(path.size(), prefix.size() + DurableFile::kSuffixLength + 4);
    EXPECT_TRUE(names.insert(path).second) << path;
    // The word struct is needed here because stat is also the name of a function.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  // A folder that cannot hold the file: the error names the last name tried.
  std::string path;
  try {
    DurableFile::CreateExclusive((folder.path() / "no/such/folder/x").string(), "", 0644, path);
    FAIL() << "created a file in a missing folder";
  } catch (const std::system_error& e) {
    // Another name cannot cure a missing folder, so the error has to come out as it is instead of
    // leading to further tries.
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("cannot create"), std::string::npos);
  }
}

TEST(DurableFileTest, ReadRegularReadsOnlyPlainFilesWithinTheLimit) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "record";
  std::ofstream(file, std::ios::binary) << "twelve bytes";
  fs::create_symlink(file, folder.path() / "link");
  fs::create_directories(folder.path() / "folder");
  // The limit is inclusive: twelve bytes pass with 12. With 11 the answer is nothing at all, not
  // the first eleven bytes.
  EXPECT_EQ(DurableFile::ReadRegular(file.string(), 12),
            std::optional<std::string>("twelve bytes"));
  EXPECT_EQ(DurableFile::ReadRegular(file.string(), 11), std::nullopt);
  // The link points to the very file that was just read, and 100 leaves ample room, so it is
  // refused for being a link and not for its size.
  EXPECT_EQ(DurableFile::ReadRegular((folder.path() / "link").string(), 100), std::nullopt);
  EXPECT_EQ(DurableFile::ReadRegular((folder.path() / "folder").string(), 100), std::nullopt);
  EXPECT_EQ(DurableFile::ReadRegular((folder.path() / "missing").string(), 100), std::nullopt);
}

// The saved-data writer on top of it: the mode asked for, no temporary left behind.
TEST(DurableFileTest, AtomicFileWriterGivesTheNewFileItsModeAndLeavesNoTemporary) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "prefs.json";
  std::ofstream(file) << "old";
  const std::string text = "{\"coins\": 42}";
  // The file already exists with the default mode, so the check for 0600 below also shows that the
  // old file's mode is not carried over.
  AtomicFileWriter::WriteAll(
      file.string(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0600);
  EXPECT_EQ(Slurp(file), text);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // The folder held nothing else, so any entry with another name would be a leftover of the write.
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename(), "prefs.json");
}

}  // namespace
}  // namespace quill::base
