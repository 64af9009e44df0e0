#pragma once
// A file written so that a crash cannot leave it half done: the bytes go to a temporary
// file beside the target (the target's name with ".~tmp" appended) and Commit renames it
// over the target. A reader sees the old content or the new one, never a mix. A writer
// destroyed without Commit removes its temporary file and leaves the target alone.

#include <cstdint>
#include <span>
#include <string>

namespace quill {

class AtomicFileWriter {
 public:
  // Throws std::system_error when the temporary file cannot be created.
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::span<const std::uint8_t> bytes);
  // `durable` also flushes the data to the disk first, so that the new content survives a
  // power loss (saved data); unpacked files whose manifest is written last can skip it.
  void Commit(bool durable);

  static std::string TemporaryPathFor(const std::string& path) { return path + ".~tmp"; }
  // The whole file in one go, durable.
  static void WriteAll(const std::string& path, std::span<const std::uint8_t> bytes);

 private:
  [[noreturn]] void Abandon(int error, const std::string& what);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace quill
