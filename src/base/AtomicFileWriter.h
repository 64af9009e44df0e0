#pragma once
// A file written so that a crash cannot leave it half done: the bytes go to a temporary
// file beside the target and Commit renames it over the target. A reader sees the old
// content or the new one, never a mix. A writer destroyed without Commit removes its
// temporary file and leaves the target alone.
//
// The temporary file gets a fresh name (the target's name, ".~tmp" and a random suffix)
// and is created exclusively without following links, so nothing planted in the folder
// beforehand (a link at a guessable name above all) can redirect the write.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace quill::base {

class AtomicFileWriter {
 public:
  // Throws std::invalid_argument when `path` holds a NUL byte, std::system_error when the
  // temporary file cannot be created. The new file gets the permission bits `mode`.
  explicit AtomicFileWriter(std::string path, mode_t mode = 0644);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::span<const std::uint8_t> bytes);
  // `durable` also flushes the data and then the folder entry to the disk, so that the new
  // content survives a power loss (saved data); unpacked files whose manifest is written
  // last can skip it.
  void Commit(bool durable);

  const std::string& temporaryPath() const noexcept { return temporary_; }
  // What every temporary name for `path` starts with.
  static std::string TemporaryPrefixFor(const std::string& path) { return path + ".~tmp"; }
  // The whole file in one go, durable.
  static void WriteAll(const std::string& path, std::span<const std::uint8_t> bytes,
                       mode_t mode = 0644);

 private:
  // Closes and removes the temporary file after a failure.
  void Abandon();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace quill::base
