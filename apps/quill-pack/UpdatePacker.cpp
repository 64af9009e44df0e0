/*
 * Packs a source folder in two shapes that share one sorted walk and one manifest format: the
 * version line, then an "md5 path" line per file. BuildUpdateTree writes an archive per file with
 * the manifest beside them, and BuildResourcePack puts the files and the manifest into a single
 * archive. Both go through ZipWriter, whose entries reach the disk only when Close succeeds.
 * Failures leave as exceptions. GenerateKey makes a key that BuildUpdateTree can sign the manifest
 * with.
 */
#include "UpdatePacker.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "base/AtomicFileWriter.h"
#include "base/Ed25519.h"
#include "base/GbkText.h"
#include "base/Md5Digest.h"

namespace fs = std::filesystem;

namespace quill::pack {
namespace {

constexpr const char* kManifest = "md5files.txt";

struct SourceFile {
  std::string relative;  // "/" separated, UTF-8
  fs::path path;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  base::AtomicFileWriter::WriteAll(
      path.string(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string Md5Of(const std::string& bytes) {
  base::Md5Digest md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.FinishHex();
}

// Every regular file below `source` in name order; names the manifest cannot hold (a space)
// are left out with a warning.
std::vector<SourceFile> Walk(const fs::path& source, PackResult& result) {
  if (!fs::is_directory(source)) throw std::runtime_error(source.string() + " is no folder");
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = entry.path().lexically_relative(source).generic_string();
    if (relative == kManifest) continue;  // made here
    if (relative.find(' ') != std::string::npos) {
      result.warnings.push_back("\"" + relative +
                                "\" has a space, which a manifest line cannot hold");
      continue;
    }
    files.push_back({std::move(relative), entry.path()});
  }
  // Directory iteration has no fixed order; sorting gives the same manifest lines for the same
  // tree on each run.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
  return files;
}

// A dot counts as the start of an extension only within the last path element: "ui/main.lua" gives
// "StreamingAssets/ui/main.zip", while "v1.2/readme" keeps its whole path and gives
// "StreamingAssets/v1.2/readme.zip".
std::string ArchiveName(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = relative.rfind('.');
  const std::string_view stem =
      dot != std::string_view::npos && dot >= nameStart ? relative.substr(0, dot) : relative;
  return "StreamingAssets/" + std::string(stem) + ".zip";
}

// Owns the libzip handle. A writer destroyed without a successful Close discards its changes, so
// an exception halfway through does not leave a half-written archive.
class ZipWriter {
 public:
  ZipWriter(const std::string& path, bool gbk) : path_(path), gbk_(gbk) {
    fs::create_directories(fs::path(path).parent_path());
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip_) throw std::runtime_error("cannot create " + path);
  }
  ~ZipWriter() {
    if (zip_) zip_discard(zip_);
  }
  void Add(const std::string& utf8Name, std::string bytes) {
    // libzip keeps a pointer to these bytes (the 0 below means it does not free them) and reads
    // them in zip_close. Each string has its own heap allocation so that its data stays put when
    // contents_ grows; in a plain vector of strings, short ones would move.
    contents_.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& data = *contents_.back();
    zip_source_t* source = zip_source_buffer(zip_, data.data(), data.size(), 0);
    const std::string name = gbk_ ? base::Utf8ToGbk(utf8Name) : utf8Name;
    // CP437 is the zip format's encoding without the UTF-8 flag, so the GBK bytes are stored
    // unmarked.
    const zip_flags_t flags = ZIP_FL_OVERWRITE | (gbk_ ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8);
    if (!source || zip_file_add(zip_, name.c_str(), source, flags) < 0) {
      // zip_file_add takes over the source only on success; after a failure it still has to be
      // freed here.
      if (source) zip_source_free(source);
      throw std::runtime_error("cannot add " + utf8Name + " to " + path_ + ": " +
                               zip_strerror(zip_));
    }
  }
  void Close() {
    // After a failed zip_close the handle is still open, so zip_ stays set for the destructor to
    // discard. The buffers are released only once libzip has finished reading them.
    if (zip_close(zip_) != 0)
      throw std::runtime_error("cannot write " + path_ + ": " + zip_strerror(zip_));
    zip_ = nullptr;
    contents_.clear();
  }

 private:
  std::string path_;
  bool gbk_;
  zip_t* zip_ = nullptr;
  std::vector<std::unique_ptr<std::string>> contents_;
};

void CheckVersion(const PackOptions& options) {
  if (options.version.empty()) throw std::runtime_error("--version is required (e.g. 1.05)");
  char* end = nullptr;
  std::strtod(options.version.c_str(), &end);
  // strtod must consume the whole string: "1.05" passes, "1.05b" stops at the "b" and is refused.
  if (end == options.version.c_str() || *end != '\0')
    throw std::runtime_error("the version \"" + options.version +
                             "\" is not a decimal number, which the client needs");
}

}  // namespace

PackResult BuildUpdateTree(const std::string& source, const std::string& out,
                           const PackOptions& options) {
  CheckVersion(options);
  PackResult result;
  std::string manifest = options.version + "\n";
  for (const SourceFile& file : Walk(source, result)) {
    std::string bytes = ReadAll(file.path);
    // The digest covers the file's own bytes, not the archive's, and has to be taken before they
    // are moved into the archive.
    manifest += Md5Of(bytes) + " " + file.relative + "\n";
    const std::string name = file.path.filename().string();
    ZipWriter zip((fs::path(out) / ArchiveName(file.relative)).string(), options.gbkNames);
    zip.Add(name, std::move(bytes));
    zip.Close();
    ++result.files;
  }
  if (!options.signKeyFile.empty()) {
    // The signature covers the exact manifest text, version line included, so nothing may be
    // appended to it after this.
    const std::vector<std::uint8_t> signature = base::Ed25519::Sign(
        ReadAll(options.signKeyFile),
        {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
    WriteAll(fs::path(out) / "md5files.txt.sig", std::string(signature.begin(), signature.end()));
  }
  // Last, so that a server tree being rebuilt never names archives that are not there yet.
  WriteAll(fs::path(out) / kManifest, manifest);
  return result;
}

PackResult BuildResourcePack(const std::string& source, const std::string& zipPath,
                             const PackOptions& options) {
  CheckVersion(options);
  PackResult result;
  std::string manifest = options.version + "\n";
  // Built under a neighbouring name and renamed when complete, so a failure while packing leaves
  // an existing pack as it was.
  const std::string temporary = zipPath + ".~part";
  {
    ZipWriter zip(temporary, options.gbkNames);
    for (const SourceFile& file : Walk(source, result)) {
      std::string bytes = ReadAll(file.path);
      manifest += Md5Of(bytes) + " " + file.relative + "\n";
      zip.Add(file.relative, std::move(bytes));
      ++result.files;
    }
    // Added last because its lines are gathered while the files go in. It is not counted in
    // result.files.
    zip.Add(kManifest, manifest);
    zip.Close();
  }
  fs::rename(temporary, zipPath);
  return result;
}

std::string GenerateKey(const std::string& privateKeyFile) {
  const std::string pem = base::Ed25519::GeneratePrivateKeyPem();
  {
    // Creates the file empty so that its mode is changed before the key is written; reopening it
    // with trunc keeps the mode.
    std::ofstream out(privateKeyFile, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + privateKeyFile);
  }
  ::chmod(privateKeyFile.c_str(), 0600);
  std::ofstream out(privateKeyFile, std::ios::binary | std::ios::trunc);
  out << pem;
  out.close();
  // Checked after close because buffered bytes may only fail to reach the file when they are
  // flushed.
  if (!out) throw std::runtime_error("cannot write " + privateKeyFile);
  return base::Ed25519::PublicKeyHexOf(pem);
}

}  // namespace quill::pack
