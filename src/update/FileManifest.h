#pragma once
// The file manifest "md5files.txt", the same locally and on the update server: line 1 is
// a version text, every further line "MD5 path" (exactly one space; a line that splits
// into any other number of fields is ignored). The MD5 is compared as text only.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::update {

// The version number of a version text: the text read as a decimal number into a 32-bit
// float v, then the integer part of (v + 0.00001) * 100 in 32-bit float arithmetic ("1.05"
// gives 105). Nothing when the text is no number.
std::optional<std::int32_t> VersionNumber(std::string_view text);

// Splits at "\n" (C# String.Split: an empty text gives one empty line).
std::vector<std::string_view> SplitManifestLines(std::string_view text);

struct ManifestLine {
  std::string_view md5;
  std::string_view path;
};
// The two fields of an entry line, or nothing for a line that does not split at spaces
// into exactly two.
std::optional<ManifestLine> SplitManifestLine(std::string_view line);

// Relative path to MD5 text, in the order paths were first added (a later value for a
// path replaces the earlier one in its place), as the manifest is written back.
class FileMd5Map {
 public:
  void Set(std::string path, std::string md5);
  const std::string* Find(std::string_view path) const;
  std::size_t size() const noexcept { return entries_.size(); }
  const std::deque<std::pair<std::string, std::string>>& entries() const { return entries_; }
  void Reserve(std::size_t count);
  void Clear();

 private:
  // Open addressing over the entries (a manifest can hold 100,000): each slot holds the
  // path's hash and its entry's index + 1 (0: empty).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
  };
  std::size_t SlotOf(std::string_view path, std::uint32_t hash) const;
  void Grow(std::size_t slots);

  std::deque<std::pair<std::string, std::string>> entries_;
  std::vector<Slot> slots_;
};

// Every entry line of the local manifest into `files` (the "\r" removed from each path).
void AddLocalManifestLines(const std::vector<std::string_view>& lines, FileMd5Map& files);

// The text the client writes: `version` and "\n", then "MD5 path\n" per entry.
std::string FormatLocalManifest(const std::string& version, const FileMd5Map& files);

// A manifest path that may be written below the data folder: relative, not empty, no NUL
// byte, and still inside once its ".." segments are resolved.
bool IsSafeManifestPath(std::string_view path);

// "StreamingAssets/" + the path with the extension of its file name replaced by ".zip".
std::string ArchivePathOf(std::string_view path);

struct UpdatePlan {
  bool serverOlder = false;        // the server's version is below the app's: nothing to do
  std::vector<std::string> queue;  // in manifest order; a path listed twice is queued twice
  std::unordered_map<std::string, std::string> serverMd5;
  std::size_t unsafePaths = 0;
};

// The server manifest (its "\r" already removed) against the local files.
UpdatePlan PlanUpdate(std::string_view serverText, const FileMd5Map& local,
                      std::int32_t clientVersion);

}  // namespace quill::update
