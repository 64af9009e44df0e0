#pragma once
// The zip archive under a bundle, read from memory with bounds: entry names must stay
// inside the archive (no absolute paths, no "..", no backslashes or NUL bytes), entries
// may not declare more than a limit, and an entry's bytes are read whole and checked
// against its declared size and CRC. Throws BundleError naming the fault. The archive is
// read through base's zip reader, with the names as stored.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill::base {
class ZipReader;
}

namespace quill::engine {

class BundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BundleArchive {
 public:
  struct Limits {
    std::size_t maxEntries;
    std::uint64_t maxEntryBytes;
  };

  BundleArchive(std::vector<std::uint8_t> bytes, Limits limits);
  ~BundleArchive();
  BundleArchive(const BundleArchive&) = delete;
  BundleArchive& operator=(const BundleArchive&) = delete;

  bool Has(std::string_view entryName) const;
  std::uint64_t SizeOf(std::string_view entryName) const;
  // The whole entry; a smaller maxBytes than the archive's limit refuses larger entries.
  std::string Read(std::string_view entryName, std::uint64_t maxBytes) const;
  std::vector<std::string> EntryNames() const;

  // Whether a path written in a bundle (an entry name or an index's file reference) stays
  // inside the archive.
  static bool IsSafeEntryName(std::string_view name);

 private:
  struct EntryInfo {
    std::uint64_t index;
    std::uint64_t size;
  };

  std::shared_ptr<base::ZipReader> reader_;
  Limits limits_;
  std::map<std::string, EntryInfo, std::less<>> entries_;
};

}  // namespace quill::engine
