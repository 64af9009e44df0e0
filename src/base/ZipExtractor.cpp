#include "base/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/AtomicFileWriter.h"
#include "base/DurableFile.h"
#include "base/FilesLog.h"
#include "base/Md5Digest.h"
#include "base/UnpackJournal.h"

namespace fs = std::filesystem;

namespace quill::base {
namespace {

bool IsAbsoluteName(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
  // A drive letter ("C:...") names a root on the systems such archives are made on.
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

std::string LowerHex(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Closes and (unless kept) removes the temporary file when the entry fails half way. An
// unnamed one (O_TMPFILE, for a target that does not exist yet) has no name to remove: a
// crash leaves nothing of it behind, and linking it in place is one step instead of two.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, bool unnamed) : path_(target) {
    if (unnamed) {
      const std::string folder = fs::path(target).parent_path().string();
      fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    }
    if (fd_ >= 0) {
      unnamed_ = true;
    } else {
      fd_ = DurableFile::CreateExclusive(AtomicFileWriter::TemporaryPrefixFor(target), "", 0644,
                                         path_);
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_ && !unnamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Append(std::span<const std::uint8_t> bytes) { DurableFile::WriteAll(fd_, bytes, path_); }
  // Asks the kernel to start writing the data out now, without waiting for it.
  void StartWriteOut() { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }
  void SyncData() { DurableFile::SyncData(fd_, path_); }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot close " + path_);
  }
  bool unnamed() const { return unnamed_; }
  // The temporary name (the target's while unnamed, for messages).
  const std::string& path() const { return path_; }
  void Keep() { kept_ = true; }
  // The open descriptor of an unnamed file, which the caller now owns.
  int Release() { return std::exchange(fd_, -1); }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
  bool unnamed_ = false;
};

// Gives an unnamed file the name `name`; false when that name is taken.
bool LinkUnnamed(int fd, const std::string& name) {
  // Linking the descriptor itself needs Linux 6.10 (or the right to search any folder);
  // the name in /proc works everywhere /proc is mounted.
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  throw std::system_error(errno, std::generic_category(), "cannot place " + name);
}

std::string Describe(const std::exception& e) {
  if (dynamic_cast<const std::system_error*>(&e))
    return std::string("std::system_error: ") + e.what();
  if (dynamic_cast<const ZipError*>(&e)) return std::string("quill::ZipError: ") + e.what();
  return std::string("std::exception: ") + e.what();
}

}  // namespace

ZipExtractor::ZipExtractor(ZipExtractOptions options) : options_(std::move(options)) {
  std::map<std::string, std::string> normal;
  for (auto& [target, md5] : options_.expectedMd5)
    normal[fs::path(target).lexically_normal().string()] = LowerHex(md5);
  options_.expectedMd5.swap(normal);
}

std::optional<fs::path> ZipExtractor::TargetOf(const fs::path& outputFolder,
                                               const std::string& name) {
  if (name.empty() || IsAbsoluteName(name) || name.find('\0') != std::string::npos)
    return std::nullopt;
  const fs::path base = outputFolder.lexically_normal();
  const fs::path target = (outputFolder / name).lexically_normal();
  const fs::path relative = target.lexically_relative(base);
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  return target;
}

void ZipExtractor::CheckFits(const ZipReader& reader, const std::string& outputFolder) const {
  const std::uint64_t declared = reader.DeclaredTotalSize();
  if (declared > options_.maxBytes)
    throw ZipError("the archive unpacks to " + std::to_string(declared) +
                   " bytes, more than the extraction limit of " +
                   std::to_string(options_.maxBytes) + " bytes (setting files.maxExtractBytes)");
  std::error_code ec;
  const fs::space_info space = fs::space(outputFolder, ec);
  if (!ec && declared > space.available)
    throw ZipError("the archive unpacks to " + std::to_string(declared) + " bytes, but " +
                   outputFolder + " has only " + std::to_string(space.available) + " bytes free");
}

void ZipExtractor::Fail(ZipExtractResult& result, const std::string& text) {
  FilesLog::Error("解压错误: " + text);
  result.errors.push_back(text);
}

std::optional<ZipExtractor::Staged> ZipExtractor::Stage(
    ZipReader& reader, const ZipReader::Entry& entry, const std::optional<fs::path>& target,
    ZipExtractResult& result, std::set<std::string>* seen, ZipDurability durability,
    bool placeAtOnce) {
  if (entry.name.empty()) {
    ++result.entriesSkipped;
    return std::nullopt;
  }
  if (!target) {
    FilesLog::Warning("解压跳过越出目标目录的条目: " + entry.name);
    ++result.entriesSkipped;
    return std::nullopt;
  }
  try {
    if (entry.isDirectory) {
      fs::create_directories(*target);
      return std::nullopt;
    }
    const std::string targetText = target->string();
    const std::string folder = target->parent_path().string();
    auto made = madeFolders_.find(folder);
    if (made == madeFolders_.end())
      made = madeFolders_.emplace(folder, fs::create_directories(folder)).first;
    const bool freshFolder = made->second;
    if (seen) seen->insert(targetText);
    const auto expected = options_.expectedMd5.find(targetText);
    const bool check = expected != options_.expectedMd5.end();
    const bool last = IsLast(entry.name);
    // Known before writing: what is in the target's place decides how the file goes there.
    Presence presence = Presence::Unknown;
    if (placeAtOnce && freshFolder) {
      // A folder this unpack made holds nothing else (an entry of the same name before
      // this one shows when linking it).
      presence = Presence::Absent;
    } else if (placeAtOnce) {
      struct stat status {};
      presence = ::lstat(targetText.c_str(), &status) != 0 ? Presence::Absent
                 : S_ISDIR(status.st_mode)                 ? Presence::Directory
                                                           : Presence::File;
      if (presence == Presence::Directory)
        throw std::system_error(EISDIR, std::generic_category(), "cannot replace " + targetText);
    }
    const bool unnamed =
        !last && (presence == Presence::Absent ||
                  (presence == Presence::File && options_.replace == ZipReplace::UnlinkFirst));
    TemporaryFile file(targetText, unnamed);
    std::optional<Md5Digest> md5;
    if (check) md5.emplace();
    reader.ReadEntry(entry, [&](std::span<const std::uint8_t> block) {
      file.Append(block);
      if (md5) md5->Update(block.data(), block.size());
    });
    // Under a journal the last entries are not in the record: they are durable themselves.
    if (durability == ZipDurability::SyncEachFile || (last && durability == ZipDurability::Journal))
      file.SyncData();
    if (durability == ZipDurability::SyncBatch) file.StartWriteOut();
    if (!file.unnamed()) file.Close();
    if (check) {
      const std::string got = md5->FinishHex();
      if (got != expected->second)
        throw ZipError(entry.name + " has the MD5 " + got + ", but its manifest line says " +
                       expected->second);
    }
    file.Keep();
    if (file.unnamed()) return Staged{{}, targetText, entry.name, last, file.Release(), presence};
    return Staged{file.path(), targetText, entry.name, last, -1, presence};
  } catch (const std::exception& e) {
    Fail(result, Describe(e));
    return std::nullopt;
  }
}

void ZipExtractor::Replace(const std::string& temporary, const std::string& target,
                           ZipReplace how) {
  Replace(temporary, target, how, Presence::Unknown);
}

void ZipExtractor::Replace(const std::string& temporary, const std::string& target, ZipReplace how,
                           Presence presence) {
  if (presence == Presence::Unknown) {
    struct stat status {};
    presence = ::lstat(target.c_str(), &status) != 0 ? Presence::Absent
               : S_ISDIR(status.st_mode)             ? Presence::Directory
                                                     : Presence::File;
  }
  if (presence == Presence::Directory)
    throw std::system_error(EISDIR, std::generic_category(), "cannot replace " + target);
  if (presence == Presence::File) {
    if (how == ZipReplace::UnlinkFirst) {
      // A rename onto a free name does not make ext4 write the data out at once.
      if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + target);
    } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                           RENAME_EXCHANGE) == 0) {
      // The exchange keeps the old file until the new one is in place, and, unlike a
      // rename over it, does not make ext4 write the new file's data out right away.
      ::unlink(temporary.c_str());  // now the old file
      return;
    } else if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) {
      throw std::system_error(errno, std::generic_category(), "cannot replace " + target);
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot replace " + target);
}

// The write-out of every file was started when it was closed; the first data syncs wait
// for it and commit the journal, after which the others find little left to do.
void ZipExtractor::WaitForWriteOut(const std::vector<Staged>& staged) {
  for (const Staged& s : staged) DurableFile::SyncDataOf(s.temporary);
}

void ZipExtractor::PlaceOne(Staged& s, ZipExtractResult& result) {
  try {
    if (s.unnamedFd >= 0) {
      const int fd = std::exchange(s.unnamedFd, -1);
      try {
        bool placed = LinkUnnamed(fd, s.target);
        if (!placed && options_.replace == ZipReplace::UnlinkFirst &&
            ::unlink(s.target.c_str()) == 0)
          placed = LinkUnnamed(fd, s.target);
        // The name was taken after all (an entry of the same name before it): it gets a
        // temporary name and replaces the other like any file.
        for (int attempt = 0; !placed && attempt < 16; ++attempt) {
          s.presence = Presence::Unknown;
          s.temporary =
              AtomicFileWriter::TemporaryPrefixFor(s.target) + DurableFile::RandomSuffix();
          if (LinkUnnamed(fd, s.temporary)) break;
          s.temporary.clear();
        }
      } catch (...) {
        ::close(fd);
        throw;
      }
      if (::close(fd) != 0) {
        const int error = errno;
        ::unlink((s.temporary.empty() ? s.target : s.temporary).c_str());
        throw std::system_error(error, std::generic_category(), "cannot close " + s.target);
      }
      if (s.temporary.empty()) {
        ++result.filesPlaced;
        return;
      }
    }
    Replace(s.temporary, s.target, options_.replace, s.presence);
    ++result.filesPlaced;
  } catch (const std::exception& e) {
    if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
    Fail(result, Describe(e));
  }
  s.temporary.clear();
}

void ZipExtractor::PlaceAll(std::vector<Staged>& staged, bool last, ZipExtractResult& result) {
  for (Staged& s : staged) {
    if (s.last != last || (s.temporary.empty() && s.unnamedFd < 0)) continue;
    PlaceOne(s, result);
  }
}

std::string ZipExtractor::BeginRecord(const std::vector<ZipReader::Entry>& entries,
                                      const std::vector<std::optional<fs::path>>& targets,
                                      const std::string& outputFolder) {
  if (options_.journalFolder.empty()) return {};
  std::shared_ptr<UnpackJournal> kept = options_.journal;
  if (!kept)
    kept = std::make_shared<UnpackJournal>(
        options_.journalFolder, options_.journalRoot.empty() ? outputFolder : options_.journalRoot);
  UnpackJournal& journal = *kept;
  std::vector<UnpackJournal::PlannedFile> files;
  std::unordered_map<std::string, std::size_t> indexOf;  // a later entry of that name wins
  indexOf.reserve(entries.size());
  files.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipReader::Entry& entry = entries[i];
    const std::optional<fs::path>& target = targets[i];
    if (entry.name.empty() || entry.isDirectory || !target || IsLast(entry.name) ||
        !Admitted(entry))
      continue;
    UnpackJournal::PlannedFile file{target->string(), entry.size, entry.crc32};
    if (!journal.Covers(file.target)) {
      FilesLog::Warning("解压目标不在记录目录之下, 改为逐一落盘: " + file.target);
      return {};
    }
    auto [it, fresh] = indexOf.emplace(file.target, files.size());
    if (fresh) {
      files.push_back(std::move(file));
    } else {
      files[it->second] = std::move(file);
    }
  }
  try {
    return journal.Begin(options_.journalLabel, files);
  } catch (const std::exception& e) {
    FilesLog::Warning(std::string("解压记录无法写入, 改为逐一落盘: ") + e.what());
    return {};
  }
}

bool ZipExtractor::Admitted(const ZipReader::Entry& entry) const {
  return options_.onlyEntries.empty() ||
         (!entry.isDirectory && std::find(options_.onlyEntries.begin(), options_.onlyEntries.end(),
                                          entry.name) != options_.onlyEntries.end());
}

bool ZipExtractor::IsLast(const std::string& name) const {
  return std::find(options_.lastEntries.begin(), options_.lastEntries.end(), name) !=
         options_.lastEntries.end();
}

// The swaps themselves are on the disk before anything that counts on them (a manifest
// in the archive, or one the caller writes next). With a journal record nothing needs
// them on the disk now: the record names every target, and ext4 commits the swaps after
// it; only the last entries, which the record leaves out, have their swaps made durable.
void ZipExtractor::SyncSwaps(const std::vector<Staged>& staged, ZipDurability durability,
                             const std::string& outputFolder, bool last) {
  if (durability == ZipDurability::SyncFileSystem) {
    DurableFile::SyncFileSystem(outputFolder);
  } else if (durability != ZipDurability::None && (durability != ZipDurability::Journal || last)) {
    std::set<std::string> folders;
    for (const Staged& s : staged)
      if (s.last == last || durability != ZipDurability::Journal)
        folders.insert(fs::path(s.target).parent_path().string());
    DurableFile::SyncFolders(folders);
  }
}

ZipExtractResult ZipExtractor::ExtractAll(ZipReader& reader, const std::string& outputFolder) {
  CheckFits(reader, outputFolder);
  std::vector<ZipReader::Entry> entries;
  std::vector<std::optional<fs::path>> targets;
  while (auto entry = reader.Next()) {
    targets.push_back(entry->name.empty() ? std::nullopt : TargetOf(outputFolder, entry->name));
    entries.push_back(std::move(*entry));
  }
  madeFolders_.clear();
  ZipDurability durability = options_.durability;
  std::string record;
  if (durability == ZipDurability::Journal) {
    record = BeginRecord(entries, targets, outputFolder);
    if (record.empty()) durability = ZipDurability::SyncBatch;
  }
  ZipExtractResult result;
  std::vector<Staged> staged;
  std::set<std::string> seen;
  bool anyLast = false;
  // The record answers for every file, so each goes in place as soon as it is written;
  // otherwise all wait for the sync before the first swap.
  const bool placeAtOnce = durability == ZipDurability::Journal;
  try {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!Admitted(entries[i])) {
        FilesLog::Error("解压拒绝清单之外的条目: " + entries[i].name);
        ++result.entriesRefused;
        continue;
      }
      auto s = Stage(reader, entries[i], targets[i], result,
                     options_.expectedMd5.empty() ? nullptr : &seen, durability, placeAtOnce);
      if (!s) continue;
      if (placeAtOnce && !s->last) {
        PlaceOne(*s, result);
        continue;
      }
      anyLast = anyLast || s->last;
      staged.push_back(std::move(*s));
    }
  } catch (...) {
    for (Staged& s : staged) ::unlink(s.temporary.c_str());
    throw;
  }
  for (const auto& [target, md5] : options_.expectedMd5)
    if (!seen.count(target)) Fail(result, "the archive holds no file for " + target);
  if (!staged.empty()) {
    if (durability == ZipDurability::SyncFileSystem) DurableFile::SyncFileSystem(outputFolder);
    if (durability == ZipDurability::SyncBatch) WaitForWriteOut(staged);
    PlaceAll(staged, false, result);
    SyncSwaps(staged, durability, outputFolder, false);
    if (anyLast) {
      PlaceAll(staged, true, result);
      SyncSwaps(staged, durability, outputFolder, true);
    }
  }
  if (!record.empty() && result.filesPlaced == 0) {
    ::unlink(record.c_str());  // nothing changed that it would have to answer for
  } else if (!record.empty() && options_.settleJournal) {
    // Earlier unpacks whose data the kernel has long written: their records can go now.
    UnpackJournal(options_.journalFolder,
                  options_.journalRoot.empty() ? outputFolder : options_.journalRoot)
        .Settle(UnpackJournal::kSettleAge, record);
  }
  return result;
}

ZipExtractResult ZipExtractor::ExtractOne(ZipReader& reader, const ZipReader::Entry& entry,
                                          const std::string& outputFolder) {
  ZipExtractResult result;
  madeFolders_.clear();
  const auto target = entry.name.empty() ? std::nullopt : TargetOf(outputFolder, entry.name);
  if (auto s = Stage(reader, entry, target, result, nullptr, ZipDurability::None, true))
    PlaceOne(*s, result);
  return result;
}

}  // namespace quill::base
