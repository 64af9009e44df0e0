#pragma once
// A zip archive read entry by entry, in archive order, over bytes in memory or a file.
// Entry names come out as UTF-8: names flagged as UTF-8 (or carrying Info-ZIP's Unicode
// path field) as they are, every other name decoded from GBK, the code page of the
// Chinese-language tools that make the game's archives.

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::base {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZipReader {
 public:
  struct Entry {
    std::uint64_t index = 0;
    std::string name;  // UTF-8, '/' separated as stored ("\\" turned into "/")
    bool isDirectory = false;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;  // as the directory record declares it (ReadEntry checks it)
  };

  struct Options {
    // Names exactly as stored (no GBK decoding, "\\" kept), for archives of our own
    // format whose readers check the names themselves.
    bool rawNames = false;
    // The archive's directory checked against its local headers on opening (libzip's
    // ZIP_CHECKCONS): an archive whose two disagree is refused at once.
    bool checkConsistency = false;
  };

  // Both throw ZipError when the archive cannot be read.
  static std::shared_ptr<ZipReader> FromBytes(std::vector<std::uint8_t> bytes);
  static std::shared_ptr<ZipReader> FromBytes(std::vector<std::uint8_t> bytes, Options options);
  static std::shared_ptr<ZipReader> FromFile(const std::string& path);

  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The next entry, or nothing when all have been taken.
  std::optional<Entry> Next();
  std::uint64_t EntryCount() const { return count_; }
  // The sum of the sizes that the directory records declare for every entry (the reading
  // position is not moved). ReadEntry never yields more than an entry's declared size, so
  // this bounds what extracting the whole archive can write.
  std::uint64_t DeclaredTotalSize() const;
  std::size_t ArchiveLength() const { return archiveLength_; }

  // Streams the entry's data to `sink` block by block; throws ZipError on a damaged entry
  // (including a CRC mismatch at its end) and on one whose data runs past the size its
  // directory record declares (`entry.size`): no more than that reaches the sink.
  void ReadEntry(const Entry& entry,
                 const std::function<void(std::span<const std::uint8_t>)>& sink);

 private:
  static std::shared_ptr<ZipReader> FromBuffer(std::vector<std::uint8_t> bytes,
                                               const std::string& what, Options options);
  ZipReader(zip_t* archive, std::vector<std::uint8_t> bytes, std::size_t archiveLength,
            Options options);
  std::string DecodeName(std::uint64_t index) const;

  zip_t* archive_ = nullptr;
  std::vector<std::uint8_t>
      bytes_;  // the archive's bytes when read from memory; libzip reads from them
  std::size_t archiveLength_ = 0;
  Options options_;
  std::uint64_t count_ = 0;
  std::uint64_t next_ = 0;
  std::vector<std::uint8_t> block_;
};

}  // namespace quill::base
