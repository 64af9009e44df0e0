/*
 * The sign of fd_ carries the writer's state: zero or above while the temporary file is open, -1
 * once it has been committed or given up. Append may run repeatedly before the one Commit, and
 * after a failed write either call throws std::logic_error.
 */
#include "base/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/DurableFile.h"
#include "base/PathCheck.h"

namespace quill::base {

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t mode) : path_(std::move(path)) {
  RequireNulFreePath(path_, "cannot write file");
  fd_ = DurableFile::CreateExclusive(TemporaryPrefixFor(path_), "", mode, temporary_);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

void AtomicFileWriter::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) throw std::logic_error("AtomicFileWriter: already committed");
  try {
    DurableFile::WriteAll(fd_, bytes, temporary_);
  } catch (...) {
    // Clearing fd_ here keeps a file with a partial write from ever being committed; the bare
    // throw passes on the original error.
    Abandon();
    throw;
  }
}

// The order is flush, close, rename, folder sync. If the last step throws, the target already
// holds the new content.
void AtomicFileWriter::Commit(bool durable) {
  if (fd_ < 0) throw std::logic_error("AtomicFileWriter: already committed");
  if (durable) {
    try {
      DurableFile::Sync(fd_, temporary_);
    } catch (...) {
      Abandon();
      throw;
    }
  }
  // Given up before close, so the destructor cannot close the same descriptor number a second
  // time, even when a step below throws.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    // Saved first, as unlink may overwrite errno.
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot close " + temporary_);
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw std::system_error(error, std::generic_category(), "cannot replace " + path_);
  }
  // The rename is only durable once the folder's own entry list is on the disk.
  if (durable) DurableFile::SyncFolderOf(path_);
}

void AtomicFileWriter::WriteAll(const std::string& path, std::span<const std::uint8_t> bytes,
                                mode_t mode) {
  AtomicFileWriter writer(path, mode);
  writer.Append(bytes);
  writer.Commit(true);
}

}  // namespace quill::base
