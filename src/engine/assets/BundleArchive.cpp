/*
 * Opens a zip archive held in memory and serves its entries by name. The constructor walks the
 * directory once, checks each file's name and fills entries_ with index and declared size; Has,
 * SizeOf, EntryNames and Read then work from that map. Read goes back to the shared reader for the
 * bytes, after comparing the declared size with the limits. Errors of the zip reader come out as
 * BundleError.
 */
#include "engine/assets/BundleArchive.h"

#include "base/ZipReader.h"

namespace quill::engine {

// Works on the text alone. The parts between slashes are compared whole, so "a/../b" is refused
// while "a..b/c" passes.
bool BundleArchive::IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.size() > 1024) return false;
  if (name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  // With "<=" a name ending in a slash gets one last round with an empty part; substr at the very
  // end is valid and gives an empty view.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view part = name.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

BundleArchive::BundleArchive(std::vector<std::uint8_t> bytes, Limits limits) : limits_(limits) {
  if (bytes.empty()) throw BundleError("the file is empty");
  try {
    reader_ =
        base::ZipReader::FromBytes(std::move(bytes), {.rawNames = true, .checkConsistency = true});
  } catch (const base::ZipError& e) {
    throw BundleError(std::string("not a zip archive (") + e.what() + ")");
  }
  const std::uint64_t count = reader_->EntryCount();
  // Checked before the walk, so an oversized directory is refused without visiting its entries.
  if (count > limits_.maxEntries)
    throw BundleError("the archive has more than " + std::to_string(limits_.maxEntries) +
                      " entries");
  std::uint64_t expected = 0;
  while (std::optional<base::ZipReader::Entry> entry = reader_->Next()) {
    // Every slot of the directory is an entry: one skipped could not be read.
    if (entry->index != expected || entry->name.empty())
      throw BundleError("entry " + std::to_string(expected) + " cannot be read");
    // Directories are counted before they are skipped, because the total includes them. If the
    // reader gave indexes 0 and then 2, the test above would stop with "entry 1 cannot be read".
    ++expected;
    if (entry->isDirectory) continue;
    if (!IsSafeEntryName(entry->name))
      throw BundleError("entry \"" + entry->name + "\" points outside the bundle");
    // Should a name occur twice, the later entry replaces the earlier one.
    entries_[entry->name] = EntryInfo{entry->index, entry->size};
  }
  // Catches a walk that ended early, which the test inside the loop cannot see.
  if (expected != count) throw BundleError("entry " + std::to_string(expected) + " cannot be read");
}

BundleArchive::~BundleArchive() = default;

bool BundleArchive::Has(std::string_view entryName) const {
  return entries_.find(entryName) != entries_.end();
}

// Gives 0 both for an unknown name and for an empty entry; Has tells them apart.
std::uint64_t BundleArchive::SizeOf(std::string_view entryName) const {
  auto it = entries_.find(entryName);
  return it == entries_.end() ? 0 : it->second.size;
}

std::vector<std::string> BundleArchive::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& [name, info] : entries_) names.push_back(name);
  return names;
}

std::string BundleArchive::Read(std::string_view entryName, std::uint64_t maxBytes) const {
  auto it = entries_.find(entryName);
  if (it == entries_.end()) throw BundleError("no entry \"" + std::string(entryName) + "\"");
  // The smaller limit wins, and an entry of exactly that size is still read.
  std::uint64_t limit = std::min(maxBytes, limits_.maxEntryBytes);
  if (it->second.size > limit) {
    throw BundleError("entry \"" + std::string(entryName) + "\" declares " +
                      std::to_string(it->second.size) + " bytes, more than the limit of " +
                      std::to_string(limit));
  }
  std::string data;
  // Must stay after the limit check, since the declared size decides how much memory is taken
  // here.
  data.reserve(static_cast<std::size_t>(it->second.size));
  base::ZipReader::Entry entry;
  entry.index = it->second.index;
  entry.name = std::string(entryName);
  entry.size = it->second.size;
  try {
    // The reader refuses an entry longer than it declares and checks its CRC at the end.
    reader_->ReadEntry(entry, [&](std::span<const std::uint8_t> block) {
      data.append(reinterpret_cast<const char*>(block.data()), block.size());
    });
  } catch (const base::ZipError& e) {
    throw BundleError("entry \"" + std::string(entryName) + "\" is damaged (" + e.what() + ")");
  }
  if (data.size() != it->second.size)
    throw BundleError("entry \"" + std::string(entryName) +
                      "\" is damaged (it is shorter than it declares)");
  return data;
}

}  // namespace quill::engine
