#pragma once
// The few system calls that every durable write of the host is made of, in one place: a
// write that goes on until every byte is out, the syncs of a file, of a folder's entry
// list and of a whole file system, a removal whose absence survives a power cut, and a
// fresh file created exclusively beside a target. What is synced when stays with each
// caller (AtomicFileWriter, ZipExtractor, UnpackJournal and their users); this unit only
// does each step the one right way.
//
// Syncs of a path that cannot be opened (gone already, or a folder that cannot be read)
// are passed over: they have nothing left to make durable. Syncs of an open descriptor
// and writes throw std::system_error naming what failed.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace quill::base {

class DurableFile {
 public:
  // Writes all of `bytes` to `fd`, again after short writes and interruptions.
  static void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path);
  static void WriteAll(int fd, std::string_view bytes, const std::string& path);

  // The file's data (and with Sync its metadata too) on the disk.
  static void SyncData(int fd, const std::string& path);
  static void Sync(int fd, const std::string& path);
  // The same for a file named by its path (never through a link at its last step).
  static void SyncDataOf(const std::string& path);

  // The entries of the folder (a rename, link or unlink in it) on the disk.
  static void SyncFolder(const std::string& folder);
  static void SyncFolders(const std::set<std::string>& folders);
  // The folder holding `path` ("." for a bare name).
  static void SyncFolderOf(const std::string& path);
  static std::string FolderOf(const std::string& path);
  // Everything written so far on the file system that holds `folder`.
  static void SyncFileSystem(const std::string& folder);

  // `path` is gone, and gone on the disk, before the caller counts on its absence. A file
  // that was not there is no error.
  static void RemoveDurably(const std::string& path);

  // A new file `prefix` + six random characters + `suffix`, created exclusively (O_EXCL,
  // no link followed) for writing, so that nothing planted at a guessable name beforehand
  // can redirect the write; a name already taken is tried again with other characters.
  // Returns the descriptor and sets `path`.
  static int CreateExclusive(const std::string& prefix, const std::string& suffix, mode_t mode,
                             std::string& path);
  // Six characters of 32 possible values each.
  static std::string RandomSuffix();
  static constexpr std::size_t kSuffixLength = 6;

  // The bytes of `path` when it is a regular file (not reached through a link) of at most
  // `limit` bytes; nothing otherwise.
  static std::optional<std::string> ReadRegular(const std::string& path, std::uint64_t limit);
};

}  // namespace quill::base
