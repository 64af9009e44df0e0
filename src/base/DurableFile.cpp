/*
 * Wraps the POSIX write, sync, unlink and open calls behind static methods that hold no object
 * state. Methods given an open descriptor leave it open, while those given a path open and close
 * their own. To make a new file durable, a caller writes, syncs the descriptor, and then syncs the
 * folder, because the folder entry is stored apart from the file's contents.
 */
#include "base/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace quill::base {
namespace {

[[noreturn]] void Throw(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Read access is enough for a sync, and flags adds what the caller insists on: no link at the end
// of the path, or a folder.
void SyncOpened(const std::string& path, int flags, bool dataOnly) {
  const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (dataOnly) {
    ::fdatasync(fd);
  } else {
    ::fsync(fd);
  }
  ::close(fd);
}

}  // namespace

void DurableFile::WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // Interrupted before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      Throw(errno, "cannot write " + path);
    }
    // Without this, a write that makes no progress would loop forever; errno is not set in this
    // case, hence the explicit EIO.
    if (n == 0) Throw(EIO, "cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
}

void DurableFile::WriteAll(int fd, std::string_view bytes, const std::string& path) {
  WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path);
}

void DurableFile::SyncData(int fd, const std::string& path) {
  if (::fdatasync(fd) != 0) Throw(errno, "cannot flush " + path);
}

void DurableFile::Sync(int fd, const std::string& path) {
  if (::fsync(fd) != 0) Throw(errno, "cannot flush " + path);
}

void DurableFile::SyncDataOf(const std::string& path) {
  SyncOpened(path, O_NOFOLLOW, true);
}

void DurableFile::SyncFolder(const std::string& folder) {
  SyncOpened(folder, O_DIRECTORY, false);
}

void DurableFile::SyncFolders(const std::set<std::string>& folders) {
  for (const std::string& folder : folders) SyncFolder(folder);
}

// Works on the text alone: "a/b/c" gives "a/b", "/a" gives "/" and "a" gives ".".
std::string DurableFile::FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void DurableFile::SyncFolderOf(const std::string& path) {
  SyncFolder(FolderOf(path));
}

void DurableFile::SyncFileSystem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ::sync();
    return;
  }
  // When only this file system cannot be synced, everything is: slower, but it covers the folder
  // too.
  if (::syncfs(fd) != 0) ::sync();
  ::close(fd);
}

void DurableFile::RemoveDurably(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Throw(errno, "cannot remove " + path);
  // Runs even when the file was already missing, since an earlier unlink may not have reached the
  // disk yet.
  SyncFolderOf(path);
}

std::string DurableFile::RandomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
  // Seeded once a thread from the system's entropy: a name is created exclusively, so the
  // suffix has to be hard to guess ahead, not unique, and one draw covers all six letters.
  static thread_local std::mt19937_64 random(std::random_device{}());
  std::string suffix;
  // Each letter takes the low 5 bits, an index from 0 to 31, so six letters use 30 of the 64 bits.
  // Index 5 gives 'f' and 26 gives '0'.
  for (std::uint64_t bits = random(), i = 0; i < kSuffixLength; ++i, bits >>= 5)
    suffix.push_back(kAlphabet[bits & 31]);
  return suffix;
}

int DurableFile::CreateExclusive(const std::string& prefix, const std::string& suffix, mode_t mode,
                                 std::string& path) {
  constexpr int kAttempts = 16;
  int error = EEXIST;
  // Only a taken name is worth another try; any other error ends the loop at once and is thrown.
  // The caller owns the returned descriptor.
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    path = prefix + RandomSuffix() + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    error = errno;
  }
  Throw(error, "cannot create " + path);
}

std::optional<std::string> DurableFile::ReadRegular(const std::string& path, std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> bytes;
  // Checked on the open descriptor, so type and size belong to the very file that is read, even if
  // the path is replaced meanwhile. The limit is tested before any memory is allocated.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) <= limit) {
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A file that shrank since fstat ends early, and the unread tail of zeros is cut off. Bytes
    // added since then are not read.
    text.resize(done);
    bytes = std::move(text);
  }
  ::close(fd);
  return bytes;
}

}  // namespace quill::base
