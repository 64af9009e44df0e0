#include "base/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quill {

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), temporary_(TemporaryPathFor(path_)) {
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::system_error(errno, std::generic_category(), "cannot create " + temporary_);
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
}

void AtomicFileWriter::WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFileWriter writer(path);
  writer.Append(bytes);
  writer.Commit(true);
}

}  // namespace quill
