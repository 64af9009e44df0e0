#include "base/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "base/PathCheck.h"

namespace quill::base {
namespace {

// Six characters of 32 possible values each: a collision with a file already there is
// retried, so the suffix needs to be unguessable, not unique.
std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
  std::random_device source;
  std::string suffix;
  for (std::uint32_t bits = source(), i = 0; i < 6; ++i, bits >>= 5)
    suffix.push_back(kAlphabet[bits & 31]);
  return suffix;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder's own entry list is on the disk.
void FlushFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
  RequireNulFreePath(path_, "cannot write file");
  CreateTemporary();
}

void AtomicFileWriter::CreateTemporary() {
  constexpr int kAttempts = 16;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    temporary_ = TemporaryPrefixFor(path_) + RandomSuffix();
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) return;
    error = errno;
  }
  throw std::system_error(error, std::generic_category(), "cannot create " + temporary_);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::Abandon(int error, const std::string& what) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  throw std::system_error(error, std::generic_category(), what);
}

void AtomicFileWriter::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw std::logic_error("AtomicFileWriter: already committed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Abandon(errno, "cannot write " + temporary_);
    }
    done += static_cast<std::size_t>(n);
  }
}

void AtomicFileWriter::Commit(bool durable) {
  if (fd_ < 0) throw std::logic_error("AtomicFileWriter: already committed");
  if (durable && ::fsync(fd_) != 0) Abandon(errno, "cannot flush " + temporary_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot close " + temporary_);
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot replace " + path_);
  }
  if (durable) FlushFolder(path_);
}

void AtomicFileWriter::WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFileWriter writer(path);
  writer.Append(bytes);
  writer.Commit(true);
}

}  // namespace quill::base
