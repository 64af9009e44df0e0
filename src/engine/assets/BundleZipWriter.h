#pragma once
// Writes a zip archive through libzip: entries in the order added, with fixed times so
// that the same input gives the same bytes. The file appears under its name only when
// complete (written beside it, then renamed).

#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quill::engine {

class BundleZipWriter {
 public:
  explicit BundleZipWriter(std::filesystem::path target);
  ~BundleZipWriter();
  BundleZipWriter(const BundleZipWriter&) = delete;
  BundleZipWriter& operator=(const BundleZipWriter&) = delete;

  // Already compressed formats (PNG, Ogg) are stored, the rest deflated.
  void Add(const std::string& entryName, std::string bytes);
  // Throws std::runtime_error on failure.
  void Finish();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  zip_t* archive_ = nullptr;
  std::vector<std::unique_ptr<std::string>> keep_;
};

}  // namespace quill::engine
