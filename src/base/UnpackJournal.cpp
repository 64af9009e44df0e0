#include "base/UnpackJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/AtomicFileWriter.h"
#include "base/DurableFile.h"
#include "base/FilesLog.h"
#include "base/ZipExtractor.h"

namespace fs = std::filesystem;

namespace quill::base {
namespace {

constexpr std::string_view kMagic = "quill-unpack-record 1\n";
constexpr std::string_view kExtension = ".rec";

std::uint32_t Crc32Of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Hex8(std::uint32_t value) {
  char text[9];
  auto [end, ec] = std::to_chars(text, text + 8, value, 16);
  const std::size_t digits = static_cast<std::size_t>(end - text);
  return std::string(8 - digits, '0') + std::string(text, digits);
}

// Paths go on one line each: the bytes that would end or bend a line are escaped.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\n') {
      out += "%0A";
    } else if (c == '\r') {
      out += "%0D";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    const std::string_view code = text.substr(i + 1, 2);
    if (code == "25") {
      out.push_back('%');
    } else if (code == "0A") {
      out.push_back('\n');
    } else if (code == "0D") {
      out.push_back('\r');
    } else {
      return std::nullopt;
    }
    i += 2;
  }
  return out;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text, int base) {
  T value{};
  if (text.empty() || text.size() > 20) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The part of `text` before the first space, and the rest after it.
std::pair<std::string_view, std::string_view> Cut(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {text, {}};
  return {text.substr(0, space), text.substr(space + 1)};
}

struct SizeAndCrc {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  bool operator==(const SizeAndCrc&) const = default;
};

// Whether the file at `path` is a regular file of one of those sizes and CRC32s.
bool IsWhole(const std::string& path, const std::vector<SizeAndCrc>& accepted) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  bool whole = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
               std::any_of(accepted.begin(), accepted.end(), [&](const SizeAndCrc& a) {
                 return a.size == static_cast<std::uint64_t>(status.st_size);
               });
  uLong sum = crc32(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  char block[64 * 1024];
  while (whole) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whole = false;
    if (n <= 0) break;
    sum = crc32(sum, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(n));
    total += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  const SizeAndCrc got{total, static_cast<std::uint32_t>(sum)};
  return whole && std::find(accepted.begin(), accepted.end(), got) != accepted.end();
}

// Temporary files of an unpack that never finished, beside the targets it listed: the
// target's name, ".~tmp" and six suffix characters, nothing else.
void RemoveStaleTemporaries(const std::set<std::string>& targets) {
  constexpr std::size_t kSuffixLength = DurableFile::kSuffixLength;
  std::map<fs::path, std::set<std::string>> prefixesByFolder;
  for (const std::string& target : targets) {
    const fs::path path(target);
    prefixesByFolder[path.parent_path()].insert(
        AtomicFileWriter::TemporaryPrefixFor(path.filename().string()));
  }
  for (const auto& [folder, prefixes] : prefixesByFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= kSuffixLength) continue;
      if (prefixes.count(name.substr(0, name.size() - kSuffixLength)) && it->is_regular_file(ec))
        ::unlink(it->path().c_str());
    }
  }
}

}  // namespace

struct UnpackJournal::Record {
  std::string bootId;
  std::string label;
  struct File {
    std::string relative;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
  };
  std::vector<File> files;

  // Nothing when the text is not a complete, well-formed record.
  static std::optional<Record> Parse(std::string_view text) {
    if (!text.starts_with(kMagic) || text.empty() || text.back() != '\n') return std::nullopt;
    const std::size_t endLine = text.rfind('\n', text.size() - 2);
    if (endLine == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, endLine + 1);
    auto [endWord, endRest] = Cut(text.substr(endLine + 1, text.size() - endLine - 2));
    auto [countText, crcText] = Cut(endRest);
    const auto count = ParseNumber<std::uint64_t>(countText, 10);
    const auto crc = ParseNumber<std::uint32_t>(crcText, 16);
    if (endWord != "end" || !count || !crc || *crc != Crc32Of(body)) return std::nullopt;
    Record record;
    std::string_view rest = body.substr(kMagic.size());
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view line = rest.substr(0, newline);
      rest.remove_prefix(newline + 1);
      auto [word, fields] = Cut(line);
      if (word == "boot") {
        record.bootId = std::string(fields);
      } else if (word == "label") {
        record.label = std::string(fields);
      } else if (word == "file") {
        auto [sizeText, more] = Cut(fields);
        auto [crcField, pathText] = Cut(more);
        const auto size = ParseNumber<std::uint64_t>(sizeText, 10);
        const auto fileCrc = ParseNumber<std::uint32_t>(crcField, 16);
        std::optional<std::string> relative = Unescape(pathText);
        if (!size || !fileCrc || !relative || relative->empty()) return std::nullopt;
        record.files.push_back({std::move(*relative), *size, *fileCrc});
      } else {
        return std::nullopt;
      }
    }
    if (record.files.size() != *count) return std::nullopt;
    return record;
  }
};

UnpackJournal::UnpackJournal(std::string folder, std::string root)
    : folder_(std::move(folder)), root_(std::move(root)), bootId_(BootId()) {
  if (!root_.empty()) {
    rootPrefix_ = fs::path(root_).lexically_normal().string();
    if (!rootPrefix_.ends_with('/')) rootPrefix_.push_back('/');
  }
}

std::string UnpackJournal::BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  if (id.find_first_of(" \r\n") != std::string::npos) return {};
  return id;
}

std::optional<std::string> UnpackJournal::RelativeOf(const std::string& target) const {
  if (rootPrefix_.empty()) return std::nullopt;
  // Targets come lexically normal from their extractor: a prefix test is enough, and
  // cheap for archives of many thousand files.
  std::string normal = target;
  if (normal.find("/.") != std::string::npos || normal.find("//") != std::string::npos)
    normal = fs::path(target).lexically_normal().string();
  if (normal.size() <= rootPrefix_.size() || !normal.starts_with(rootPrefix_)) return std::nullopt;
  return normal.substr(rootPrefix_.size());
}

bool UnpackJournal::Covers(const std::string& target) const {
  return RelativeOf(target).has_value();
}

std::string UnpackJournal::Begin(const std::string& label, const std::vector<PlannedFile>& files) {
  std::string text(kMagic);
  text += "boot " + bootId_ + "\n";
  text += "label " + Escape(label) + "\n";
  uLong targetSet = crc32(0L, Z_NULL, 0);
  for (const PlannedFile& file : files) {
    const std::optional<std::string> relative = RelativeOf(file.target);
    if (!relative)
      throw std::invalid_argument(file.target + " is not below the journal's root " + root_);
    targetSet = crc32(targetSet, reinterpret_cast<const Bytef*>(relative->c_str()),
                      static_cast<uInt>(relative->size() + 1));
    text += "file " + std::to_string(file.size) + " " + Hex8(file.crc32) + " " + Escape(*relative) +
            "\n";
    if (text.size() > kMaxRecordBytes)
      throw std::length_error("the unpack record of " + label + " would be too big");
  }
  text += "end " + std::to_string(files.size()) + " " + Hex8(Crc32Of(text)) + "\n";

  if (fs::create_directories(folder_)) DurableFile::SyncFolderOf(folder_);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string path;
  const int fd = DurableFile::CreateExclusive(
      (fs::path(folder_) /
       (std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + "-"))
          .string(),
      "-" + Hex8(static_cast<std::uint32_t>(targetSet)) + std::string(kExtension), 0644, path);
  try {
    DurableFile::WriteAll(fd, text, path);
    DurableFile::SyncData(fd, path);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  ::close(fd);
  DurableFile::SyncFolder(folder_);
  RemoveSuperseded(path);
  return path;
}

// An earlier record of this boot for the same files answers for nothing the new one does
// not: after a power cut each file must match the new record or is removed, old state or
// not. Going at once keeps the journal small when the same archive is unpacked again.
// The folder is read once per journal object; after that the records this object wrote
// are all it needs to know (an update writes one record a file, thousands in a row).
void UnpackJournal::RemoveSuperseded(const std::string& newRecord) {
  const auto setOf = [](const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return name.substr(name.rfind('-'));
  };
  if (!scanned_) {
    scanned_ = true;
    for (const std::string& path : RecordPaths())
      if (path != newRecord && BootOf(path) == bootId_) thisBoot_[setOf(path)].push_back(path);
  }
  std::vector<std::string>& same = thisBoot_[setOf(newRecord)];
  for (const std::string& path : same) ::unlink(path.c_str());
  same.assign(1, newRecord);
}

std::optional<std::string> UnpackJournal::BootOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kMagic.size(), '\0');
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || head != kMagic)
    return std::nullopt;
  std::string line;
  if (!std::getline(in, line) || !line.starts_with("boot ")) return std::nullopt;
  return line.substr(5);
}

std::vector<std::string> UnpackJournal::RecordPaths() const {
  std::vector<std::string> paths;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == kExtension) paths.push_back(it->path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool UnpackJournal::SafeTarget(const std::string& relative, std::string& target,
                               FolderVerdicts* verdicts) const {
  const auto joined = ZipExtractor::TargetOf(root_, relative);
  if (!joined) return false;
  target = joined->string();
  if (!verdicts) return true;
  // A link among the folders on the way could lead out of the root (a verdict per folder:
  // records list thousands of files in a few folders).
  const std::string folder = joined->parent_path().string();
  if (auto known = verdicts->find(folder); known != verdicts->end()) return known->second;
  std::error_code ec;
  bool inside = false;
  if (verdicts->empty()) realRoot_ = fs::weakly_canonical(root_, ec);
  if (!ec) {
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    const fs::path relation = realFolder.lexically_relative(realRoot_);
    inside = !ec && !relation.empty() && *relation.begin() != "..";
  }
  verdicts->emplace(folder, inside);
  return inside;
}

std::vector<UnpackJournal::RecoveredRecord> UnpackJournal::Recover() {
  struct Found {
    std::string path;
    Record record;
  };
  std::vector<Found> found;  // oldest first: record names start with their time
  const std::vector<std::string> paths = RecordPaths();
  // Records of this boot are Settle's; nothing is read unless one may be of an earlier one.
  if (!bootId_.empty() && std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return BootOf(path) == bootId_;
      }))
    return {};
  for (const std::string& path : paths) {
    const std::optional<std::string> text = DurableFile::ReadRegular(path, kMaxRecordBytes);
    std::optional<Record> record = text ? Record::Parse(*text) : std::nullopt;
    if (!record) {
      // Written only in part (nothing was unpacked after it), or not ours: it names nothing.
      FilesLog::Warning("解压记录不完整, 已丢弃: " + path);
      ::unlink(path.c_str());
      continue;
    }
    found.push_back({path, std::move(*record)});
  }
  // A file listed by several records is whole in the state any of them gave it (a later
  // unpack replaced it, or the later swap had not reached the disk); what it lacks is
  // charged to the latest record that lists it.
  std::map<std::string, std::vector<SizeAndCrc>> accepted;
  std::map<std::string, std::size_t> latest;
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const Record::File& file : found[i].record.files) {
      const std::string key = fs::path(file.relative).lexically_normal().generic_string();
      accepted[key].push_back({file.size, file.crc32});
      latest[key] = i;
    }
  }
  std::vector<RecoveredRecord> recovered;
  std::map<std::size_t, std::size_t> slotOf;  // index in `found` to index in `recovered`
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!bootId_.empty() && found[i].record.bootId == bootId_) continue;
    slotOf[i] = recovered.size();
    recovered.push_back({found[i].path, found[i].record.label, {}});
  }
  std::set<std::string> checked, targets;
  FolderVerdicts verdicts;
  for (const auto& [index, slot] : slotOf) {
    for (const Record::File& file : found[index].record.files) {
      const std::string key = fs::path(file.relative).lexically_normal().generic_string();
      if (!checked.insert(key).second) continue;
      std::string target;
      if (!SafeTarget(file.relative, target, &verdicts)) {
        FilesLog::Warning("解压记录中越出目录的路径被忽略: " + file.relative);
        continue;
      }
      targets.insert(target);
      if (IsWhole(target, accepted[key])) continue;
      struct stat status {};
      if (::lstat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) continue;
        if (::unlink(target.c_str()) != 0) {
          FilesLog::Error("解压错误: cannot remove the damaged file " + target);
          continue;
        }
      }
      FilesLog::Warning("解压未完成的文件已移除: " + target);
      const auto owner = slotOf.find(latest[key]);
      recovered[owner != slotOf.end() ? owner->second : slot].removed.push_back(key);
    }
  }
  RemoveStaleTemporaries(targets);
  return recovered;
}

void UnpackJournal::Discard(const std::vector<RecoveredRecord>& records) {
  for (const RecoveredRecord& record : records) ::unlink(record.recordPath.c_str());
}

std::size_t UnpackJournal::Settle(std::chrono::seconds minAge, const std::string& except) {
  if (bootId_.empty()) return 0;  // records cannot be told from earlier boots: Recover's
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::string> due, staying;
  const auto wallNow = std::chrono::system_clock::now();
  for (const std::string& path : RecordPaths()) {
    bool young = true;
    // A record's name starts with the time it was written (in microseconds): no look at
    // the file is needed for the many records of an update under way.
    const std::string name = fs::path(path).filename().string();
    if (const auto micros = ParseNumber<std::int64_t>(name.substr(0, name.find('-')), 10)) {
      const std::chrono::system_clock::time_point written{std::chrono::microseconds(*micros)};
      young = wallNow - written < minAge;
    } else {
      std::error_code ec;
      const auto written = fs::last_write_time(path, ec);
      young = ec || now - written < minAge;
    }
    (path == except || young ? staying : due).push_back(path);
  }
  if (due.empty()) return 0;
  const auto read = [](const std::string& path) {
    const std::optional<std::string> text = DurableFile::ReadRegular(path, kMaxRecordBytes);
    return text ? Record::Parse(*text) : std::nullopt;
  };
  // A file that a record still staying lists is its to answer for (it was replaced since):
  // syncing it now would wait for data the kernel has not had the time to write.
  std::set<std::string> answered;
  std::vector<std::pair<std::string, std::optional<Record>>> settling;
  for (const std::string& path : due) {
    std::optional<Record> record = read(path);
    if (record && record->bootId != bootId_) {
      staying.push_back(path);  // left for Recover to check
      continue;
    }
    settling.emplace_back(path, std::move(record));
  }
  if (settling.empty()) return 0;
  for (const std::string& path : staying)
    if (const std::optional<Record> record = read(path))
      for (const Record::File& file : record->files) answered.insert(file.relative);
  std::set<std::string> targets;
  FolderVerdicts verdicts;
  for (const auto& [path, record] : settling) {
    if (!record) continue;
    for (const Record::File& file : record->files) {
      if (answered.count(file.relative)) continue;
      std::string target;
      // Stale temporary files beside it are removed: only where the folder is inside.
      if (SafeTarget(file.relative, target, &verdicts)) targets.insert(target);
    }
  }
  std::set<std::string> folders;
  for (const std::string& target : targets) {
    DurableFile::SyncDataOf(target);
    folders.insert(fs::path(target).parent_path().string());
  }
  DurableFile::SyncFolders(folders);
  RemoveStaleTemporaries(targets);
  for (const auto& [path, record] : settling) ::unlink(path.c_str());
  return settling.size();
}

}  // namespace quill::base
