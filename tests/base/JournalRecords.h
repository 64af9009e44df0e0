#pragma once
// Unpack records as a power cut leaves them: written in a boot that is over. The boot line
// of each record is rewritten and its closing checksum made to match again, so the start
// that follows treats the record as the machine would after a reboot.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quill::test {

// The text of a complete record: every line but the last, then "end <count> <crc32>".
inline std::string SealRecord(const std::string& body, std::size_t files) {
  char crc[16];
  std::snprintf(
      crc, sizeof crc, "%08lx",
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return body + "end " + std::to_string(files) + " " + crc + "\n";
}

inline std::vector<std::filesystem::path> RecordFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> records;
  if (!std::filesystem::is_directory(folder)) return records;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".rec") records.push_back(entry.path());
  return records;
}

// Returns how many records were moved.
inline std::size_t MoveRecordsToEarlierBoot(const std::filesystem::path& folder) {
  std::size_t moved = 0;
  for (const auto& path : RecordFiles(folder)) {
    std::string text;
    {
      std::ifstream in(path, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t bootAt = text.find("\nboot ");
    const std::size_t bootEnd = text.find('\n', bootAt + 1);
    const std::size_t endAt = text.rfind("\nend ");
    if (bootAt == std::string::npos || endAt == std::string::npos) continue;
    std::size_t files = 0;
    for (std::size_t at = 0; (at = text.find("\nfile ", at)) != std::string::npos; ++at) ++files;
    const std::string body = text.substr(0, bootAt) + "\nboot an-earlier-boot" +
                             text.substr(bootEnd, endAt + 1 - bootEnd);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << SealRecord(body, files);
    ++moved;
  }
  return moved;
}

}  // namespace quill::test
