#include "update/FileManifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>

namespace quill::update {
namespace {

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::int32_t> VersionNumber(std::string_view text) {
  text = Trim(text);
  // std::from_chars accepts a leading minus but no plus, so "+1.05" would be refused without this
  // step.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "1.05b" is no number. The finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  // Each step rounded to float, as the original arithmetic is.
  volatile float shifted = v + 0.00001f;
  // The small shift keeps truncation from losing a step: 1.05 is stored as about 1.04999995, and
  // times 100 that would truncate to 104, whereas 1.05001 times 100 truncates to 105.
  volatile float scaled = shifted * 100.0f;
  const float whole = std::trunc(static_cast<float>(scaled));
  // Converting an out-of-range float to an integer is undefined, so the range is tested first.
  // This also catches a product that overflowed to infinity, as with "1e37".
  if (!(whole > -2147483648.0f && whole < 2147483648.0f)) return std::nullopt;
  return static_cast<std::int32_t>(whole);
}

// Gives one line more than there are line feeds: "a\nb\n" yields "a", "b" and an empty last line.
// The result is never empty, which lets PlanUpdate call front() unchecked.
std::vector<std::string_view> SplitManifestLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

// A path containing a space makes the line unusable, since that is a second space. Either field
// may come out empty: "abc " has an empty path.
std::optional<ManifestLine> SplitManifestLine(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.find(' ', space + 1) != std::string_view::npos)
    return std::nullopt;
  return ManifestLine{line.substr(0, space), line.substr(space + 1)};
}

namespace {
std::uint32_t HashOf(std::string_view path) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>()(path));
}
}  // namespace

// Linear probing that returns either the path's slot or the empty slot where it belongs. It needs
// a non-empty table whose size is a power of two, and at least one free slot to end the loop. With
// 16 slots, hash 31 starts at slot 15 and wraps to 0.
std::size_t FileMd5Map::SlotOf(std::string_view path, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0) return at;
    if (slot.hash == hash && entries_[slot.entry - 1].first == path) return at;
  }
}

void FileMd5Map::Grow(std::size_t slots) {
  std::size_t size = 16;
  while (size < slots) size *= 2;
  if (size <= slots_.size()) return;
  // The new table must be in place before the loop, because SlotOf probes slots_. Entries do not
  // move, so their stored indexes and hashes are reused.
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
  for (const Slot& slot : old)
    if (slot.entry != 0) slots_[SlotOf(entries_[slot.entry - 1].first, slot.hash)] = slot;
}

void FileMd5Map::Reserve(std::size_t count) {
  Grow(count * 2);
}

void FileMd5Map::Set(std::string path, std::string md5) {
  // Keeps the table at most half full: with 8 entries in 16 slots, the ninth asks for 18 and gets
  // 32. It has to come before the slot reference is taken, since growing replaces the vector.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow((entries_.size() + 1) * 2);
  const std::uint32_t hash = HashOf(path);
  Slot& slot = slots_[SlotOf(path, hash)];
  if (slot.entry != 0) {
    entries_[slot.entry - 1].second = std::move(md5);
    return;
  }
  entries_.emplace_back(std::move(path), std::move(md5));
  slot = {hash, static_cast<std::uint32_t>(entries_.size())};
}

// The pointer stays valid while further paths are added, because a deque does not move its
// elements when it grows at the end. Clear invalidates it.
const std::string* FileMd5Map::Find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(path, HashOf(path))];
  return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].second;
}

void FileMd5Map::Clear() {
  entries_.clear();
  // Slots hold indexes into the entries, so both must be emptied together.
  slots_.clear();
}

// A version line without a space fails the split and is skipped, so callers may pass the whole
// file.
void AddLocalManifestLines(const std::vector<std::string_view>& lines, FileMd5Map& files) {
  files.Reserve(files.size() + lines.size());
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    const auto fields = SplitManifestLine(line);
    if (!fields) continue;
    std::string path(fields->path);
    if (path.find('\r') != std::string::npos) std::erase(path, '\r');
    files.Set(std::move(path), std::string(fields->md5));
  }
}

std::string FormatLocalManifest(const std::string& version, const FileMd5Map& files) {
  std::size_t size = version.size() + 1;
  for (const auto& [path, md5] : files.entries()) size += md5.size() + path.size() + 2;
  std::string text;
  text.reserve(size);
  text.append(version).push_back('\n');
  for (const auto& [path, md5] : files.entries()) {
    text.append(md5).push_back(' ');
    text.append(path).push_back('\n');
  }
  return text;
}

bool IsSafeManifestPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if (path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
  if (path.back() == '/') return false;                  // a folder, not a file
  // Most paths have no "." or ".." segment and no empty one: nothing to resolve.
  bool plain = path.find("//") == std::string_view::npos;
  for (std::size_t start = 0; plain && start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    plain = segment != "." && segment != "..";
    start = end + 1;
  }
  if (plain) return true;
  // Resolves the dots by text alone, without touching the disk: "a/../b" becomes "b" and passes,
  // "a/../../b" becomes "../b" and fails, and "a/.." becomes "." and fails.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (normal.empty() || normal == ".") return false;
  return *normal.begin() != "..";
}

std::string ArchivePathOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // A dot counts only inside the file name: "lua/login.txt" gives "StreamingAssets/lua/login.zip",
  // but "v1.2/login" keeps its folder and becomes "StreamingAssets/v1.2/login.zip".
  const std::size_t dot = path.rfind('.');
  const std::string_view stem =
      dot != std::string_view::npos && dot >= nameStart ? path.substr(0, dot) : path;
  std::string out = "StreamingAssets/";
  out.append(stem).append(".zip");
  return out;
}

UpdatePlan PlanUpdate(std::string_view serverText, const FileMd5Map& local,
                      std::int32_t clientVersion) {
  UpdatePlan plan;
  const std::vector<std::string_view> lines = SplitManifestLines(serverText);
  // An unreadable version counts as 0, so any client version above 0 stops the plan with an empty
  // queue. Equal versions still go through the comparison of files.
  const std::int32_t serverVersion = VersionNumber(lines.front()).value_or(0);
  if (serverVersion < clientVersion) {
    plan.serverOlder = true;
    return plan;
  }
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    const auto fields = SplitManifestLine(line);
    if (!fields) continue;
    const std::string_view path = fields->path;
    // A path missing locally and one with a different MD5 are both queued. Files known only
    // locally do not appear in the plan.
    if (const std::string* have = local.Find(path); have && *have == fields->md5) continue;
    if (path.empty()) continue;
    if (!IsSafeManifestPath(path)) {
      ++plan.unsafePaths;
      continue;
    }
    plan.queue.emplace_back(path);
    plan.serverMd5[std::string(path)] = std::string(fields->md5);
  }
  return plan;
}

}  // namespace quill::update
