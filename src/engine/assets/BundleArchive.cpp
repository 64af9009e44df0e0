#include "engine/assets/BundleArchive.h"

namespace quill::engine {
namespace {

std::string ZipMessage(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

}  // namespace

bool BundleArchive::IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.size() > 1024) return false;
  if (name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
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

BundleArchive::BundleArchive(std::vector<std::uint8_t> bytes, Limits limits)
    : bytes_(std::move(bytes)), limits_(limits) {
  if (bytes_.empty()) throw BundleError("the file is empty");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (!source) throw BundleError("cannot read the archive: " + ZipMessage(&error));
  archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive_) {
    zip_source_free(source);
    throw BundleError("not a zip archive (" + ZipMessage(&error) + ")");
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntries) {
    zip_discard(archive_);
    archive_ = nullptr;
    throw BundleError("the archive has more than " + std::to_string(limits_.maxEntries) +
                      " entries");
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, i, ZIP_FL_ENC_RAW, &stat) != 0 || !stat.name) {
      zip_discard(archive_);
      archive_ = nullptr;
      throw BundleError("entry " + std::to_string(i) + " cannot be read");
    }
    std::string name = stat.name;
    if (!name.empty() && name.back() == '/') continue;  // a folder
    if (!IsSafeEntryName(name)) {
      zip_discard(archive_);
      archive_ = nullptr;
      throw BundleError("entry \"" + name + "\" points outside the bundle");
    }
    entries_[name] = EntryInfo{static_cast<std::uint64_t>(i), stat.size};
  }
}

BundleArchive::~BundleArchive() {
  if (archive_) zip_discard(archive_);
}

bool BundleArchive::Has(std::string_view entryName) const {
  return entries_.find(entryName) != entries_.end();
}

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
  std::uint64_t limit = std::min(maxBytes, limits_.maxEntryBytes);
  if (it->second.size > limit) {
    throw BundleError("entry \"" + std::string(entryName) + "\" declares " +
                      std::to_string(it->second.size) + " bytes, more than the limit of " +
                      std::to_string(limit));
  }
  zip_file_t* file = zip_fopen_index(archive_, it->second.index, 0);
  if (!file) {
    throw BundleError("entry \"" + std::string(entryName) +
                      "\" cannot be opened: " + zip_strerror(archive_));
  }
  std::string data(static_cast<std::size_t>(it->second.size), '\0');
  std::size_t filled = 0;
  while (filled < data.size()) {
    zip_int64_t got = zip_fread(file, data.data() + filled, data.size() - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // One more byte must not come: the entry would be longer than it declared.
  char extra;
  zip_int64_t after = filled == data.size() ? zip_fread(file, &extra, 1) : 0;
  std::string fault = zip_file_strerror(file);
  bool failed = filled != data.size() || after != 0;
  zip_fclose(file);
  if (failed) {
    throw BundleError("entry \"" + std::string(entryName) + "\" is damaged (" + fault + ")");
  }
  return data;
}

}  // namespace quill::engine
