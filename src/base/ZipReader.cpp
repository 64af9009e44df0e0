#include "base/ZipReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/GbkText.h"

namespace quill::base {
namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::shared_ptr<ZipReader> ZipReader::FromBytes(std::vector<std::uint8_t> bytes) {
  return FromBuffer(std::move(bytes), "the zip archive", {});
}

std::shared_ptr<ZipReader> ZipReader::FromBytes(std::vector<std::uint8_t> bytes, Options options) {
  return FromBuffer(std::move(bytes), "the zip archive", options);
}

std::shared_ptr<ZipReader> ZipReader::FromBuffer(std::vector<std::uint8_t> bytes,
                                                 const std::string& what, Options options) {
  zip_error_t error;
  zip_error_init(&error);
  const std::size_t length = bytes.size();
  zip_source_t* source =
      zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), length, 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipError("cannot read " + what + ": " + text);
  }
  zip_t* archive = zip_open_from_source(
      source, ZIP_RDONLY | (options.checkConsistency ? ZIP_CHECKCONS : 0), &error);
  if (!archive) {
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipError("cannot read " + what + ": " + text);
  }
  zip_error_fini(&error);
  // The vector's heap block does not move when the vector itself is moved.
  return std::shared_ptr<ZipReader>(new ZipReader(archive, std::move(bytes), length, options));
}

std::shared_ptr<ZipReader> ZipReader::FromFile(const std::string& path) {
  // A small archive is read in one go: libzip reading through a file seeks three times an
  // entry, a cost that shows on archives of many small files.
  constexpr std::uintmax_t kReadWholeBelow = 64ull << 20;
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size <= kReadWholeBelow) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) &&
        in.peek() == std::char_traits<char>::eof()) {
      return FromBuffer(std::move(bytes), "the zip archive " + path, {});
    }
  }
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) throw ZipError("cannot read the zip archive " + path + ": " + ZipErrorText(code));
  std::error_code ec;
  const auto length = std::filesystem::file_size(path, ec);
  return std::shared_ptr<ZipReader>(
      new ZipReader(archive, {}, ec ? 0 : static_cast<std::size_t>(length), {}));
}

ZipReader::ZipReader(zip_t* archive, std::vector<std::uint8_t> bytes, std::size_t archiveLength,
                     Options options)
    : archive_(archive),
      bytes_(std::move(bytes)),
      archiveLength_(archiveLength),
      options_(options) {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  count_ = n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::string ZipReader::DecodeName(std::uint64_t index) const {
  const char* raw = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
  if (!raw) return {};
  std::string name = raw;
  if (options_.rawNames) return name;
  if (!IsAscii(name)) {
    // In strict mode libzip leaves a UTF-8-flagged name as it is and reads any other as
    // code page 437; a difference therefore means "not flagged", and such names are GBK.
    const char* strict = zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
    if (!strict || name != strict) name = GbkToUtf8(name);
  }
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::optional<ZipReader::Entry> ZipReader::Next() {
  while (next_ < count_) {
    const std::uint64_t index = next_++;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0) continue;  // a deleted slot
    Entry entry;
    entry.index = index;
    entry.name = DecodeName(index);
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    entry.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    entry.crc32 = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
    return entry;
  }
  return std::nullopt;
}

std::uint64_t ZipReader::DeclaredTotalSize() const {
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < count_; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) continue;
    // Saturating: 65535 entries of 2^64 - 1 bytes must not wrap to a small total.
    total = stat.size > UINT64_MAX - total ? UINT64_MAX : total + stat.size;
  }
  return total;
}

void ZipReader::ReadEntry(const Entry& entry,
                          const std::function<void(std::span<const std::uint8_t>)>& sink) {
  zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
  if (!file) throw ZipError("cannot open zip entry " + entry.name + ": " + zip_strerror(archive_));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  // One block for every entry: small files are the common case, and clearing 64 KiB for
  // each of them costs more than reading it.
  if (block_.empty()) block_.resize(64 * 1024);
  std::vector<std::uint8_t>& block = block_;
  std::uint64_t left = entry.size;
  for (;;) {
    // One byte more than declared is enough to know that the record lies.
    const std::uint64_t want = left < block.size() ? left + 1 : block.size();
    const zip_int64_t n = zip_fread(file, block.data(), want);
    if (n < 0)
      throw ZipError("cannot read zip entry " + entry.name + ": " + zip_file_strerror(file));
    if (n == 0) break;
    const auto got = static_cast<std::uint64_t>(n);
    if (got > left)
      throw ZipError("zip entry " + entry.name + " holds more than the " +
                     std::to_string(entry.size) + " bytes its directory record declares");
    left -= got;
    sink(std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace quill::base
