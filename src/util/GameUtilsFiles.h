#pragma once
// GameUtils: files, saved data, digests, archives and screen capture for scripts. Scripts
// see one static class GameUtils; its parts are built in several headers that reopen this
// namespace. Paths are full paths chosen by the scripts; nothing is added to them, and
// one holding a NUL byte is refused with std::invalid_argument by every function here.
//
// Whole-file and saved-data writes go to a temporary file that is renamed over the target,
// so a crash never leaves a half-written save; the temporary file has a fresh name and is
// created without following links. Their write errors are logged and swallowed.
// Readers throw (the binding turns that into a script error) on damaged data.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/ZipReader.h"
#include "net/ByteBuffer.h"
#include "net/SavedDataFormat.h"
#include "util/CapturedImage.h"
#include "util/StringList.h"

namespace quill::util {

class GameUtilsFiles {
 public:
  GameUtilsFiles() = delete;

  static std::shared_ptr<net::ByteBuffer> NewByteBuffer();
  static std::shared_ptr<net::ByteBuffer> NewByteBuffer(std::vector<std::uint8_t> bytes);
  static std::shared_ptr<StringList> NewList();

  // Game data: the count as an int, then every value as a counted text.
  static void SaveGameData(const std::string& filePath, const std::vector<std::string>& vales);
  // {N in decimal, value 1, ..., value N}. Throws SavedDataError when the file is missing
  // or its content is shorter than it claims.
  static std::vector<std::string> ReadGameData(const std::string& filePath);
  static std::vector<std::string> ParseGameData(std::span<const std::uint8_t> bytes);
  // User data: one counted text.
  static void SaveUserData(const std::string& filePath, const std::optional<std::string>& json);
  static std::string ReadUserData(const std::string& filePath);
  static std::string ParseUserData(std::span<const std::uint8_t> bytes);

  // nil writes nothing (an existing file is left as it is).
  static void SaveFileBytes(const std::string& filepath,
                            const std::optional<std::vector<std::uint8_t>>& bytes);
  static void SaveFileBytes(const std::string& filepath, const std::vector<std::uint8_t>& bytes);
  static void SaveFileBytes(const std::string& filepath, std::span<const std::uint8_t> bytes);
  static void SaveFileText(const std::string& filepath, const std::optional<std::string>& data);
  static void SaveFileBytesModeForAppend(const std::string& filepath,
                                         const std::optional<std::string>& data);
  // nil when the file does not exist; read errors throw.
  static std::optional<std::vector<std::uint8_t>> LoadFileBytes(const std::string& filepath);
  // The file as UTF-8, a leading byte-order mark honoured and dropped.
  static std::optional<std::string> LoadFileText(const std::string& filepath);
  static bool FileExists(const std::string& filepath);
  static void FileDelete(const std::string& filepath);
  static void CreateDirectory(const std::string& path);
  static void DeleteDirectory(const std::string& path);

  // MD5 of the text's 7-bit ASCII form (each character above U+007F counts as "?"), as 32
  // lowercase hexadecimal digits.
  static std::string GetMD5String(std::string_view strText);
  // MD5 of a file's content; throws "md5file() fail, error:..." when it cannot be read.
  static std::string MD5file(const std::string& file);

  // Whole-archive extraction. Entries with an empty name, an absolute name or a path that
  // climbs out of the output folder are skipped (the latter two with a log line); an error
  // in one entry is logged ("解压错误: ...") and the next entry goes on; an entry whose data
  // runs past its declared size is such an error, and its file is not written. An
  // unreadable archive throws ZipError, and so does one whose declared sizes add up to more
  // than MaxExtractBytes() or than the free space of the output folder (nothing is written).
  static void UnzipFileByPath(const std::string& _inputFile, std::string _outputPath);
  static void UnzipFileByBytes(const std::optional<std::vector<std::uint8_t>>& bytes,
                               std::string _outputPath);
  static void UnzipOneFile(const std::shared_ptr<base::ZipReader>& _inputStream,
                           std::string _outputPath);

  // The most that one extraction may write: the setting "files.maxExtractBytes", 4 GiB by
  // default.
  static std::uint64_t MaxExtractBytes();

  // Stepwise extraction: GetZipInputStream opens the archive (nil for an empty output
  // folder), refuses it as whole-archive extraction does, and sets currZipSize to 0; every
  // UnzipOneFiles call handles one entry and returns the reader, or nil when no entry is left (or
  // the next one has an empty name).
  static std::shared_ptr<base::ZipReader> GetZipInputStream(std::vector<std::uint8_t> bytes,
                                                            std::string _outputPat);
  static std::shared_ptr<base::ZipReader> UnzipOneFiles(
      const std::shared_ptr<base::ZipReader>& zipInputStream, std::string _outputPath);
  // Running sum of the compressed sizes of the file entries handled stepwise (32-bit, wrapping).
  static std::int32_t GetCurrZipSize();
  static void SetCurrZipSize(std::int32_t value);

  // The text inside gzip data (one or more members); throws for data that is not gzip.
  static std::string Decompress(std::span<const std::uint8_t> bytes);
  // More decompressed bytes than this are refused: a small download must not fill the memory.
  static constexpr std::size_t kMaxDecompressedBytes = 256u << 20;

  // Screen capture from the current frame (origin at the lower left, screen pixels).
  static CapturedImage CaptureScreen(float x, float y, float w, float h);
  static void CaptureScreenAndSave(float x, float y, float w, float h,
                                   const std::string& mFilePath);
  static void CaptureScreenAndRotateSave(float x, float y, float w, float h,
                                         const std::string& mFilePath);
  // A quarter turn clockwise as seen on screen, into a new RGBA image.
  static CapturedImage RotateTexture(const CapturedImage& texture);
  // JPEG of the image at the given quality; throws on an encoder failure.
  static std::vector<std::uint8_t> EncodeJpeg(const CapturedImage& image, int quality);
};
}  // namespace quill::util
