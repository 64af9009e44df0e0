/*
 * Builds the archive under a temporary name and moves it into place at the end. The constructor
 * opens the temporary, Add registers entries whose bytes stay in memory, and Finish has libzip
 * write them and then renames the file. Finish must be the last call; if it is not reached, the
 * destructor throws the work away.
 */
#include "engine/assets/BundleZipWriter.h"

#include <stdexcept>

namespace quill::engine {
namespace {

// The length test comes first, as the subtraction would wrap around for a name shorter than the
// ending.
bool AlreadyCompressed(const std::string& name) {
  auto ends = [&](const char* e) {
    std::string end(e);
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return ends(".png") || ends(".ogg") || ends(".PNG") || ends(".OGG");
}

}  // namespace

BundleZipWriter::BundleZipWriter(std::filesystem::path target) : target_(std::move(target)) {
  temporary_ = target_;
  temporary_ += ".tmp";
  int error = 0;
  // ZIP_TRUNCATE discards the contents of a temporary left by an earlier run.
  archive_ = zip_open(temporary_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw std::runtime_error("cannot create \"" + temporary_.string() + "\": " + text);
  }
}

BundleZipWriter::~BundleZipWriter() {
  // The archive is still set here only if Finish was not called or could not close it.
  if (archive_) {
    zip_discard(archive_);
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
  }
}

void BundleZipWriter::Add(const std::string& entryName, std::string bytes) {
  // libzip reads the buffer only at zip_close and does not copy it, so the bytes must live until
  // then. A separate allocation for each string keeps its address fixed while the vector grows.
  keep_.push_back(std::make_unique<std::string>(std::move(bytes)));
  const std::string& data = *keep_.back();
  zip_source_t* source = zip_source_buffer(archive_, data.data(), data.size(), 0);
  if (!source)
    throw std::runtime_error("cannot add \"" + entryName + "\": " + zip_strerror(archive_));
  zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // A successful zip_file_add takes over the source; after a failure it still belongs to the
    // caller.
    zip_source_free(source);
    throw std::runtime_error("cannot add \"" + entryName + "\": " + zip_strerror(archive_));
  }
  zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index),
                           AlreadyCompressed(entryName) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  // 2020-01-01: a fixed time keeps builds reproducible.
  zip_file_set_mtime(archive_, static_cast<zip_uint64_t>(index), 1577836800, 0);
}

void BundleZipWriter::Finish() {
  if (zip_close(archive_) != 0) {
    std::string text = zip_strerror(archive_);
    throw std::runtime_error("cannot write \"" + temporary_.string() + "\": " + text);
  }
  archive_ = nullptr;
  keep_.clear();
  std::error_code ec;
  std::filesystem::rename(temporary_, target_, ec);
  if (ec) {
    // The destructor no longer cleans up once archive_ is null, so the temporary is removed here.
    std::filesystem::remove(temporary_, ec);
    throw std::runtime_error("cannot rename to \"" + target_.string() + "\"");
  }
}

}  // namespace quill::engine
