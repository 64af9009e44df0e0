// Archives of any content extracted whole and stepwise into a scratch folder, by the one
// extraction code the utility library's unzip functions and the hot update share. Besides the
// sanitizers, the checks are that nothing is ever written outside that folder and that a
// whole extraction writes no more than the sizes the directory records declare (an entry
// whose data runs longer is cut off as an error, never written whole).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FilesLog.h"
#include "base/ZipExtractor.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
  static const fs::path root =
      fs::temp_directory_path() / ("quill-fuzz-unzip-" + std::to_string(::getpid()));
  return root;
}

std::size_t EntriesUnder(const fs::path& p) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(p, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

std::uintmax_t BytesUnder(const fs::path& p) {
  std::error_code ec;
  std::uintmax_t total = 0;
  for (auto it = fs::recursive_directory_iterator(p, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

std::uint64_t DeclaredSize(const std::vector<std::uint8_t>& bytes) {
  try {
    return quill::base::ZipReader::FromBytes(bytes)->DeclaredTotalSize();
  } catch (const quill::base::ZipError&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The extraction's log lines go nowhere.
  static bool quiet =
      (quill::base::FilesLog::SetSink([](quill::base::FilesLog::Level, std::string_view) {}), true);
  (void)quiet;
  const fs::path out = Root() / "a" / "out";
  fs::remove_all(Root());
  fs::create_directories(out);
  const std::vector<std::uint8_t> bytes(data, data + size);
  // No sync: a scratch folder, and the fuzzer runs thousands of archives a second.
  quill::base::ZipExtractOptions options;
  options.durability = quill::base::ZipDurability::None;
  quill::base::ZipExtractor extractor(options);
  try {
    extractor.ExtractAll(*quill::base::ZipReader::FromBytes(bytes), out.string());
  } catch (const quill::base::ZipError&) {
  }
  if (BytesUnder(out) > DeclaredSize(bytes)) __builtin_trap();
  const fs::path step = out / "step";
  fs::create_directories(step);
  try {
    auto reader = quill::base::ZipReader::FromBytes(bytes);
    extractor.CheckFits(*reader, step.string());
    for (int i = 0; i < 10000; ++i) {
      const auto entry = reader->Next();
      if (!entry || entry->name.empty()) break;
      extractor.ExtractOne(*reader, *entry, step.string());
    }
  } catch (const quill::base::ZipError&) {
  }
  // Only "a" and its "out" may exist outside what the archive put inside "out".
  if (EntriesUnder(Root()) != EntriesUnder(out) + 2) __builtin_trap();
  fs::remove_all(Root());
  return 0;
}
