#pragma once
// Unpacks a zip archive into a folder so that a crash of the process or a power cut never
// leaves a file half written where something trusts it. Every file entry goes to a
// temporary file beside its target first and is then swapped into place (an atomic
// exchange with the old file, which is then removed; a plain rename where there was none),
// so a target is always the old file or the new one, whole, whatever happens to the
// process.
//
// Against a power cut the default (`ZipDurability::Journal`) waits for no data at all:
// before the first temporary file is written, a small durable record lists every target
// with the size and CRC32 the archive declares (UnpackJournal); the next start after a
// power cut checks those and removes the ones the disk did not get whole. The record is
// settled later, once the kernel has written the data on its own. Without a journal folder
// (or for a target outside its root) it falls back to `SyncBatch`: the new files are made
// durable before they are swapped in.
//
// Renaming over an existing file makes ext4 start writing that file's data at once (its
// guard against empty files after a crash); the exchange does not, nor does a rename onto
// a name that was unlinked just before.
//
// Entries with an empty name are skipped; so are entries whose name is absolute or climbs
// out of the output folder (with a log line). An entry that cannot be written, is damaged,
// runs past its declared size or whose MD5 differs from the one expected for its target is
// logged ("解压错误: ...") and not put in place; the other entries go on.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ZipReader.h"

namespace quill::base {

class UnpackJournal;

enum class ZipDurability { Journal, SyncBatch, SyncFileSystem, SyncEachFile, None };

// How a new file takes the place of an old one: exchanged with it (the old one is removed
// afterwards, so the name is never missing), or the old one unlinked first (a crash in
// between leaves the name missing: only where a journal record or a manifest guards it).
enum class ZipReplace { Exchange, UnlinkFirst };

struct ZipExtractOptions {
  // More declared bytes than this, or than the folder has free, refuse the whole archive.
  std::uint64_t maxBytes = 4ull << 30;
  // The MD5 (hex, either case) that the file unpacked to a target path must have; the key
  // is the target as ZipExtractor::TargetOf gives it. A target listed here that the archive
  // does not hold counts as a failed entry.
  std::map<std::string, std::string> expectedMd5;
  // The entry names the archive may hold (empty: any). Every other entry, a folder entry
  // too, is refused: logged and not written, and left out of the journal record; it does
  // not fail the unpack.
  std::vector<std::string> onlyEntries;
  // Entry names put in place only after every other file is in place and on the disk (a
  // manifest that the archive carries, which must never list files that are not there).
  // Under a journal the others are covered by the record instead, and these are made
  // durable on their own and left out of it, as their caller may rewrite them later.
  std::vector<std::string> lastEntries;
  // How a power cut is made harmless: the journal record (see above), or the new files
  // made durable before they are swapped in: the batch (each file's write-out started as
  // it is closed, then all of them waited for once the archive is read), one sync of the
  // whole file system, a data sync of each file in turn, or none (scratch folders only).
  ZipDurability durability = ZipDurability::Journal;
  ZipReplace replace = ZipReplace::Exchange;
  // The journal's folder and the root below which it may list and remove files (the
  // output folder when empty); with no folder the journal falls back to SyncBatch.
  std::string journalFolder;
  std::string journalRoot;
  // A journal kept across many unpacks in a row (the update's), so that each record costs
  // no look at the journal's folder; a fresh one for each unpack when null.
  std::shared_ptr<UnpackJournal> journal;
  // Says in the record whose unpack it was, so that recovery can tell its caller.
  std::string journalLabel = "unzip";
  // Whether the unpack ends by settling the journal's old records (UnpackJournal::Settle);
  // a caller that unpacks many archives in a row settles at its own quiet moments.
  bool settleJournal = true;
};

struct ZipExtractResult {
  std::size_t filesPlaced = 0;
  std::size_t entriesSkipped = 0;
  std::size_t entriesRefused = 0;  // not among the only entries asked for
  // One line per entry that failed, as logged.
  std::vector<std::string> errors;
  bool ok() const noexcept { return errors.empty(); }
};

class ZipExtractor {
 public:
  explicit ZipExtractor(ZipExtractOptions options = {});

  // Throws ZipError when the archive's declared sizes exceed the limit or the free space
  // (nothing is written), or when the archive cannot be read at all.
  ZipExtractResult ExtractAll(ZipReader& reader, const std::string& outputFolder);
  // One entry, put in place at once without the sync (the scripts' stepwise unpacking).
  ZipExtractResult ExtractOne(ZipReader& reader, const ZipReader::Entry& entry,
                              const std::string& outputFolder);
  void CheckFits(const ZipReader& reader, const std::string& outputFolder) const;

  // Where an entry of that name goes below `outputFolder`, or nothing when the name is
  // absolute, holds a NUL byte or climbs out of the folder.
  static std::optional<std::filesystem::path> TargetOf(const std::filesystem::path& outputFolder,
                                                       const std::string& name);
  // Moves `temporary` over `target`; the old target stays until the new one is in place.
  // Throws std::system_error.
  static void Replace(const std::string& temporary, const std::string& target,
                      ZipReplace how = ZipReplace::Exchange);

 private:
  enum class Presence { Unknown, Absent, File, Directory };
  static void Replace(const std::string& temporary, const std::string& target, ZipReplace how,
                      Presence presence);
  struct Staged {
    std::string temporary;
    std::string target;
    std::string entryName;
    bool last = false;
    int unnamedFd = -1;  // an unnamed file (no temporary name) waiting to be linked in place
    Presence presence = Presence::Unknown;  // what was at the target when it was staged
  };
  std::optional<Staged> Stage(ZipReader& reader, const ZipReader::Entry& entry,
                              const std::optional<std::filesystem::path>& target,
                              ZipExtractResult& result, std::set<std::string>* seen,
                              ZipDurability durability, bool placeAtOnce);
  void PlaceOne(Staged& staged, ZipExtractResult& result);
  // The durable record of what this unpack will put in place, or an empty path when the
  // unpack has to fall back to syncing its files.
  std::string BeginRecord(const std::vector<ZipReader::Entry>& entries,
                          const std::vector<std::optional<std::filesystem::path>>& targets,
                          const std::string& outputFolder);
  void SyncSwaps(const std::vector<Staged>& staged, ZipDurability durability,
                 const std::string& outputFolder, bool last);
  bool IsLast(const std::string& name) const;
  bool Admitted(const ZipReader::Entry& entry) const;
  static void WaitForWriteOut(const std::vector<Staged>& staged);
  void PlaceAll(std::vector<Staged>& staged, bool last, ZipExtractResult& result);
  void Fail(ZipExtractResult& result, const std::string& text);

  ZipExtractOptions options_;
  // The folders of the unpack under way, and whether it made them.
  std::unordered_map<std::string, bool> madeFolders_;
};

}  // namespace quill::base
