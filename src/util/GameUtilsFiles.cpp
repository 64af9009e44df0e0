#include "util/GameUtilsFiles.h"

#include <turbojpeg.h>
#include <zlib.h>
#include "base/Md5Digest.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <typeinfo>

#include "base/AtomicFileWriter.h"
#include "base/FilesLog.h"
#include "base/PathCheck.h"
#include "base/TextEncoding.h"
#include "base/UnpackJournal.h"
#include "base/ZipExtractor.h"
#include "engine/runtime/World.h"
#include "host/AppPaths.h"
#include "host/Settings.h"
#include "net/PacketTypeName.h"
#include "util/ScreenPixels.h"

namespace fs = std::filesystem;

namespace quill::util {
namespace {

// Scripts read and write it between UnzipOneFiles calls to show progress.
std::int32_t g_currZipSize = 0;

// Gives a view and copies nothing, so the text must outlive the returned span.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Unpacks below the data folder are journaled there (the hot update's start recovers them
// after a power cut); elsewhere they sync their files before the swaps. A script's unpack
// leaves each file whole or absent, so an old file goes just before its new one is linked
// in, which costs one folder operation less than the exchange the hot update needs (there
// a name its manifest lists must never be missing).
base::ZipExtractor Extractor() {
  base::ZipExtractOptions options;
  options.maxBytes = GameUtilsFiles::MaxExtractBytes();
  options.replace = base::ZipReplace::UnlinkFirst;
  if (!host::AppPaths::PersistentDataPath().empty()) {
    options.journalRoot = host::AppPaths::DataPath();
    options.journalFolder = options.journalRoot + base::UnpackJournal::kFolderName;
  }
  return base::ZipExtractor(std::move(options));
}

void ExtractAll(base::ZipReader& reader, const fs::path& outputFolder) {
  Extractor().ExtractAll(reader, outputFolder.string());
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  return bytes;
}

std::vector<std::uint8_t> SavedDataBytes(const std::string& filePath) {
  base::RequireNulFreePath(filePath, "cannot read saved data");
  if (!fs::is_regular_file(filePath))
    throw net::SavedDataError("saved data file not found: " + filePath);
  return ReadWholeFile(filePath);
}

}  // namespace

std::shared_ptr<net::ByteBuffer> GameUtilsFiles::NewByteBuffer() {
  return std::make_shared<net::ByteBuffer>();
}
std::shared_ptr<net::ByteBuffer> GameUtilsFiles::NewByteBuffer(std::vector<std::uint8_t> bytes) {
  return std::make_shared<net::ByteBuffer>(std::move(bytes));
}
std::shared_ptr<StringList> GameUtilsFiles::NewList() {
  return std::make_shared<StringList>();
}

void GameUtilsFiles::SaveGameData(const std::string& filePath,
                                  const std::vector<std::string>& vales) {
  SaveFileBytes(filePath, net::SavedDataFormat::EncodeGameData(vales));
}

std::vector<std::string> GameUtilsFiles::ParseGameData(std::span<const std::uint8_t> bytes) {
  return net::SavedDataFormat::ParseGameData(bytes);
}

std::vector<std::string> GameUtilsFiles::ReadGameData(const std::string& filePath) {
  return ParseGameData(SavedDataBytes(filePath));
}

void GameUtilsFiles::SaveUserData(const std::string& filePath,
                                  const std::optional<std::string>& json) {
  SaveFileBytes(filePath, net::SavedDataFormat::EncodeUserData(json));
}

std::string GameUtilsFiles::ParseUserData(std::span<const std::uint8_t> bytes) {
  return net::SavedDataFormat::ParseUserData(bytes);
}

std::string GameUtilsFiles::ReadUserData(const std::string& filePath) {
  return ParseUserData(SavedDataBytes(filePath));
}

void GameUtilsFiles::SaveFileBytes(const std::string& filepath,
                                   const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (bytes) SaveFileBytes(filepath, std::span<const std::uint8_t>(*bytes));
}

void GameUtilsFiles::SaveFileBytes(const std::string& filepath,
                                   const std::vector<std::uint8_t>& bytes) {
  SaveFileBytes(filepath, std::span<const std::uint8_t>(bytes));
}

void GameUtilsFiles::SaveFileBytes(const std::string& filepath,
                                   std::span<const std::uint8_t> bytes) {
  // A bad path is the caller's mistake, not a disk fault: it raises.
  base::RequireNulFreePath(filepath, "cannot save file");
  try {
    base::AtomicFileWriter::WriteAll(filepath, bytes);
  } catch (const std::exception& e) {
    base::FilesLog::Error(e.what());
  }
}

void GameUtilsFiles::SaveFileText(const std::string& filepath,
                                  const std::optional<std::string>& data) {
  if (data) SaveFileBytes(filepath, AsBytes(*data));
}

void GameUtilsFiles::SaveFileBytesModeForAppend(const std::string& filepath,
                                                const std::optional<std::string>& data) {
  base::RequireNulFreePath(filepath, "cannot append to file");
  if (!data) return;
  std::ofstream out(filepath, std::ios::binary | std::ios::app);
  if (out) out.write(data->data(), static_cast<std::streamsize>(data->size()));
  if (out) out.flush();
  if (!out) base::FilesLog::Error("cannot append to " + filepath + ": " + std::strerror(errno));
}

std::optional<std::vector<std::uint8_t>> GameUtilsFiles::LoadFileBytes(
    const std::string& filepath) {
  base::RequireNulFreePath(filepath, "cannot load file");
  if (!FileExists(filepath)) return std::nullopt;
  return ReadWholeFile(filepath);
}

std::optional<std::string> GameUtilsFiles::LoadFileText(const std::string& filepath) {
  base::RequireNulFreePath(filepath, "cannot load file");
  if (!FileExists(filepath)) return std::nullopt;
  return base::DecodeTextWithBom(ReadWholeFile(filepath));
}

bool GameUtilsFiles::FileExists(const std::string& filepath) {
  base::RequireNulFreePath(filepath, "cannot check file");
  std::error_code ec;
  return fs::is_regular_file(filepath, ec);
}

void GameUtilsFiles::FileDelete(const std::string& filepath) {
  base::RequireNulFreePath(filepath, "cannot delete file");
  if (FileExists(filepath)) fs::remove(filepath);
}

void GameUtilsFiles::CreateDirectory(const std::string& path) {
  base::RequireNulFreePath(path, "cannot create folder");
  std::error_code ec;
  if (!fs::is_directory(path, ec)) fs::create_directories(path);
}

void GameUtilsFiles::DeleteDirectory(const std::string& path) {
  base::RequireNulFreePath(path, "cannot delete folder");
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec) return;
  if (fs::is_symlink(status)) {
    if (fs::is_directory(path, ec)) fs::remove(path);  // the link, never what it points to
  } else if (fs::is_directory(status)) {
    fs::remove_all(path);
  }
}

std::string GameUtilsFiles::GetMD5String(std::string_view strText) {
  std::string ascii;
  ascii.reserve(strText.size());
  base::ForEachCodePoint(
      strText, [&](char32_t cp) { ascii.push_back(cp < 0x80 ? static_cast<char>(cp) : '?'); });
  base::Md5Digest md5;
  md5.Update(ascii.data(), ascii.size());
  return md5.FinishHex();
}

std::string GameUtilsFiles::MD5file(const std::string& file) {
  try {
    base::RequireNulFreePath(file, "cannot hash file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + file);
    base::Md5Digest md5;
    std::vector<char> block(64 * 1024);
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      md5.Update(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + file);
    return md5.FinishHex();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

void GameUtilsFiles::UnzipFileByPath(const std::string& _inputFile, std::string _outputPath) {
  base::RequireNulFreePath(_inputFile, "cannot unzip");
  base::RequireNulFreePath(_outputPath, "cannot unzip");
  UnzipOneFile(base::ZipReader::FromFile(_inputFile), std::move(_outputPath));
}

void GameUtilsFiles::UnzipFileByBytes(const std::optional<std::vector<std::uint8_t>>& bytes,
                                      std::string _outputPath) {
  base::RequireNulFreePath(_outputPath, "cannot unzip");
  _outputPath = ForwardSlashes(std::move(_outputPath));
  if (!bytes || _outputPath.empty()) return;
  CreateDirectory(_outputPath);
  ExtractAll(*base::ZipReader::FromBytes(*bytes), _outputPath);
}

void GameUtilsFiles::UnzipOneFile(const std::shared_ptr<base::ZipReader>& _inputStream,
                                  std::string _outputPath) {
  base::RequireNulFreePath(_outputPath, "cannot unzip");
  _outputPath = ForwardSlashes(std::move(_outputPath));
  if (!_inputStream || _outputPath.empty()) return;
  CreateDirectory(_outputPath);
  ExtractAll(*_inputStream, _outputPath);
}

std::uint64_t GameUtilsFiles::MaxExtractBytes() {
  constexpr double kDefault = 4.0 * (1ull << 30);
  if (!engine::World::CurrentOrNull()) return static_cast<std::uint64_t>(kDefault);
  const double limit = host::Settings::Instance().GetDouble("files.maxExtractBytes", kDefault);
  return limit >= 0 && limit < 1.8e19 ? static_cast<std::uint64_t>(limit)
                                      : static_cast<std::uint64_t>(kDefault);
}

std::shared_ptr<base::ZipReader> GameUtilsFiles::GetZipInputStream(std::vector<std::uint8_t> bytes,
                                                                   std::string _outputPat) {
  base::RequireNulFreePath(_outputPat, "cannot unzip");
  _outputPat = ForwardSlashes(std::move(_outputPat));
  if (_outputPat.empty()) return nullptr;
  CreateDirectory(_outputPat);
  g_currZipSize = 0;
  base::FilesLog::Info("zip length: " + std::to_string(bytes.size()));
  std::shared_ptr<base::ZipReader> reader = base::ZipReader::FromBytes(std::move(bytes));
  Extractor().CheckFits(*reader, _outputPat);
  return reader;
}

std::shared_ptr<base::ZipReader> GameUtilsFiles::UnzipOneFiles(
    const std::shared_ptr<base::ZipReader>& zipInputStream, std::string _outputPath) {
  if (!zipInputStream)
    throw std::invalid_argument("UnzipOneFiles needs the reader that GetZipInputStream returned");
  base::RequireNulFreePath(_outputPath, "cannot unzip");
  const auto entry = zipInputStream->Next();
  if (!entry || entry->name.empty()) return nullptr;
  const std::string folder = ForwardSlashes(std::move(_outputPath));
  if (!entry->isDirectory && base::ZipExtractor::TargetOf(folder, entry->name))
    g_currZipSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(g_currZipSize) +
                                              static_cast<std::uint32_t>(entry->compressedSize));
  Extractor().ExtractOne(*zipInputStream, *entry, folder);
  return zipInputStream;
}

std::int32_t GameUtilsFiles::GetCurrZipSize() {
  return g_currZipSize;
}
void GameUtilsFiles::SetCurrZipSize(std::int32_t value) {
  g_currZipSize = value;
}

std::string GameUtilsFiles::Decompress(std::span<const std::uint8_t> bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    throw std::runtime_error("Decompress: zlib is not available");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::vector<std::uint8_t> out;
  std::uint8_t block[64 * 1024];
  bool ended = false;
  while (true) {
    stream.next_out = block;
    stream.avail_out = sizeof block;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), block, block + (sizeof block - stream.avail_out));
    if (out.size() > kMaxDecompressedBytes)
      throw std::runtime_error("Decompress: the text is too large");
    if (rc == Z_STREAM_END) {
      ended = true;
      if (stream.avail_in == 0) break;
      inflateReset(&stream);  // the next gzip member
      ended = false;
      continue;
    }
    if (rc != Z_OK) {
      throw std::runtime_error(std::string("Decompress: the data is not valid gzip: ") +
                               (stream.msg ? stream.msg : "unexpected end"));
    }
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  if (!ended) throw std::runtime_error("Decompress: the gzip data ends too early");
  return base::DecodeTextWithBom(out);
}

CapturedImage GameUtilsFiles::CaptureScreen(float x, float y, float w, float h) {
  return CaptureCurrentScreen(x, y, w, h);
}

std::vector<std::uint8_t> GameUtilsFiles::EncodeJpeg(const CapturedImage& image, int quality) {
  if (image.width <= 0 || image.height <= 0)
    throw std::invalid_argument("EncodeJpeg: the image is empty");
  tjhandle handle = tjInitCompress();
  if (!handle) throw std::runtime_error("EncodeJpeg: no JPEG encoder");
  std::unique_ptr<void, int (*)(tjhandle)> guard(handle, tjDestroy);
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int format = image.channels == 4 ? TJPF_RGBA : TJPF_RGB;
  if (tjCompress2(handle, image.pixels.data(), image.width, 0, image.height, format, &jpeg, &size,
                  TJSAMP_420, quality, TJFLAG_BOTTOMUP) != 0) {
    if (jpeg) tjFree(jpeg);
    throw std::runtime_error(std::string("EncodeJpeg: ") + tjGetErrorStr2(handle));
  }
  std::vector<std::uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  return out;
}

void GameUtilsFiles::CaptureScreenAndSave(float x, float y, float w, float h,
                                          const std::string& mFilePath) {
  const auto jpeg = EncodeJpeg(CaptureScreen(x, y, w, h), 75);
  SaveFileBytes(mFilePath, std::span<const std::uint8_t>(jpeg));
}

void GameUtilsFiles::CaptureScreenAndRotateSave(float x, float y, float w, float h,
                                                const std::string& mFilePath) {
  const auto jpeg = EncodeJpeg(RotateTexture(CaptureScreen(x, y, w, h)), 75);
  SaveFileBytes(mFilePath, std::span<const std::uint8_t>(jpeg));
}

CapturedImage GameUtilsFiles::RotateTexture(const CapturedImage& texture) {
  CapturedImage out;
  out.width = texture.height;
  out.height = texture.width;
  out.channels = 4;
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4,
                    0);
  for (int y = 0; y < texture.height; ++y) {
    for (int x = 0; x < texture.width; ++x) {
      const std::uint8_t* from = texture.Pixel(x, y);
      std::uint8_t* to = out.MutablePixel(y, texture.width - 1 - x);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = texture.channels == 4 ? from[3] : 255;
    }
  }
  return out;
}

}  // namespace quill::util
