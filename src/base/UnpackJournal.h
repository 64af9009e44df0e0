#pragma once
// What makes an unpack that never waits for the disk safe against a power cut: before the
// first byte of an archive is written, one small record listing every file it will put in
// place (path below the journal's root, size, CRC32 from the archive's directory) is made
// durable in the journal folder. The unpack itself then writes and swaps without a sync,
// leaving the data to the kernel's own write-out.
//
// ext4 commits its journal in order, so after a power cut the disk shows the record
// whenever it shows any swap of that unpack; what it may lack is the data of the new files
// (a swapped-in file can read as empty or short). A record still present at the next start
// after a reboot therefore names every file that may be damaged: Recover checks each one
// and removes the ones whose size or CRC32 differ, so they are absent rather than
// half-written, and the caller mends whatever listed them. A record found again in the
// same boot needs no check: the page cache holds everything the unpack wrote, so the
// files are whole (old or new) and will reach the disk.
//
// A record goes once its files are known durable: Settle makes the files of records old
// enough for the kernel to have written them already durable (so it rarely waits) and then
// removes those records; a record of an earlier boot goes once Recover has checked it.
//
// A record that is incomplete (a crash while it was written, before anything was
// unpacked) or malformed is removed without touching any file; a path in it that is
// absolute, climbs out of the root or leads out of it through a link is never touched.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quill::base {

class UnpackJournal {
 public:
  struct PlannedFile {
    std::string target;  // as written (the root joined with a relative path)
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
  };
  struct RecoveredRecord {
    std::string recordPath;
    std::string label;
    // Paths relative to the root ('/' separated) that were not whole and are now absent.
    std::vector<std::string> removed;
  };

  // The journal's folder inside a data folder, by convention of its users.
  static constexpr const char* kFolderName = "unpack-journal";
  // Records bigger than this are refused when written and discarded when found.
  static constexpr std::uint64_t kMaxRecordBytes = 64ull << 20;
  // Dirty data older than about 30 s is written by the kernel on its own; a record older
  // than this is settled by syncs that find little left to do.
  static constexpr std::chrono::seconds kSettleAge{40};

  // `folder` holds the records; only files below `root` are ever journaled or removed.
  UnpackJournal(std::string folder, std::string root);

  const std::string& folder() const noexcept { return folder_; }
  const std::string& root() const noexcept { return root_; }

  // Whether `target` lies below the root, so that it can be journaled.
  bool Covers(const std::string& target) const;
  // Writes the record of one unpack and makes it durable (with its folder entry); returns
  // its path. Throws std::system_error, or std::length_error when it would be too big.
  std::string Begin(const std::string& label, const std::vector<PlannedFile>& files);

  // For every record of an earlier boot: the listed files that are not whole are removed.
  // The records stay until Discard, so that a crash before the caller has mended what
  // listed those files finds them again. Records of this boot are left to Settle.
  std::vector<RecoveredRecord> Recover();
  void Discard(const std::vector<RecoveredRecord>& records);

  // Makes the files of every record at least `minAge` old durable, then removes those
  // records (`except` is left alone). Returns how many went.
  std::size_t Settle(std::chrono::seconds minAge = kSettleAge, const std::string& except = {});

  // The current boot's id (empty when the system does not tell it: every record is then
  // checked as if from an earlier boot).
  static std::string BootId();

 private:
  struct Record;
  std::vector<std::string> RecordPaths() const;
  using FolderVerdicts = std::map<std::string, bool>;
  // Where a listed path is, if it is below the root lexically and (with `verdicts`) also
  // once the links on the way are followed.
  bool SafeTarget(const std::string& relative, std::string& target, FolderVerdicts* verdicts) const;

  std::optional<std::string> RelativeOf(const std::string& target) const;
  void RemoveSuperseded(const std::string& newRecord);
  // The boot line of a record, read from its head alone.
  static std::optional<std::string> BootOf(const std::string& path);

  std::string folder_;
  std::string root_;
  std::string rootPrefix_;
  mutable std::filesystem::path realRoot_;  // the root, lexically normal, ending in '/'

  std::string bootId_;
  // Records of this boot by the set of files they list (the last part of their name), as
  // this object has seen them: the folder once, then what it wrote.
  bool scanned_ = false;
  std::map<std::string, std::vector<std::string>> thisBoot_;
};

}  // namespace quill::base
