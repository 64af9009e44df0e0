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

namespace GameUtils {

std::shared_ptr<ByteBuffer> NewByteBuffer();
std::shared_ptr<ByteBuffer> NewByteBuffer(std::vector<std::uint8_t> bytes);
std::shared_ptr<StringList> NewList();

// Game data: the count as an int, then every value as a counted text.
void SaveGameData(const std::string& filePath, const std::vector<std::string>& vales);
// {N in decimal, value 1, ..., value N}. Throws SavedDataError when the file is missing
// or its content is shorter than it claims.
std::vector<std::string> ReadGameData(const std::string& filePath);
std::vector<std::string> ParseGameData(std::span<const std::uint8_t> bytes);
// User data: one counted text.
void SaveUserData(const std::string& filePath, const std::optional<std::string>& json);
std::string ReadUserData(const std::string& filePath);
std::string ParseUserData(std::span<const std::uint8_t> bytes);

// nil writes nothing (an existing file is left as it is).
void SaveFileBytes(const std::string& filepath,
                   const std::optional<std::vector<std::uint8_t>>& bytes);
void SaveFileBytes(const std::string& filepath, const std::vector<std::uint8_t>& bytes);
void SaveFileBytes(const std::string& filepath, std::span<const std::uint8_t> bytes);
void SaveFileText(const std::string& filepath, const std::optional<std::string>& data);
void SaveFileBytesModeForAppend(const std::string& filepath,
                                const std::optional<std::string>& data);
// nil when the file does not exist; read errors throw.
std::optional<std::vector<std::uint8_t>> LoadFileBytes(const std::string& filepath);
// The file as UTF-8, a leading byte-order mark honoured and dropped.
std::optional<std::string> LoadFileText(const std::string& filepath);
bool FileExists(const std::string& filepath);
void FileDelete(const std::string& filepath);
void CreateDirectory(const std::string& path);
void DeleteDirectory(const std::string& path);

// MD5 of the text's 7-bit ASCII form (each character above U+007F counts as "?"), as 32
// lowercase hexadecimal digits.
std::string GetMD5String(std::string_view strText);
// MD5 of a file's content; throws "md5file() fail, error:..." when it cannot be read.
std::string MD5file(const std::string& file);

// Whole-archive extraction. Entries with an empty name, an absolute name or a path that
// climbs out of the output folder are skipped (the latter two with a log line); an error
// in one entry is logged ("解压错误: ...") and the next entry goes on; an entry whose data
// runs past its declared size is such an error, and its file is not written. An
// unreadable archive throws ZipError, and so does one whose declared sizes add up to more
// than MaxExtractBytes() or than the free space of the output folder (nothing is written).
void UnzipFileByPath(const std::string& _inputFile, std::string _outputPath);
void UnzipFileByBytes(const std::optional<std::vector<std::uint8_t>>& bytes,
                      std::string _outputPath);
void UnzipOneFile(const std::shared_ptr<ZipReader>& _inputStream, std::string _outputPath);

// The most that one extraction may write: the setting "files.maxExtractBytes", 4 GiB by
// default.
std::uint64_t MaxExtractBytes();

// Stepwise extraction: GetZipInputStream opens the archive (nil for an empty output
// folder), refuses it as whole-archive extraction does, and sets currZipSize to 0; every
// UnzipOneFiles call handles one entry and returns the reader, or nil when no entry is left (or the
// next one has an empty name).
std::shared_ptr<ZipReader> GetZipInputStream(std::vector<std::uint8_t> bytes,
                                             std::string _outputPat);
std::shared_ptr<ZipReader> UnzipOneFiles(const std::shared_ptr<ZipReader>& zipInputStream,
                                         std::string _outputPath);
// Running sum of the compressed sizes of the file entries handled stepwise (32-bit, wrapping).
std::int32_t GetCurrZipSize();
void SetCurrZipSize(std::int32_t value);

// The text inside gzip data (one or more members); throws for data that is not gzip.
std::string Decompress(std::span<const std::uint8_t> bytes);
// More decompressed bytes than this are refused: a small download must not fill the memory.
inline constexpr std::size_t kMaxDecompressedBytes = 256u << 20;

// Screen capture from the current frame (origin at the lower left, screen pixels).
CapturedImage CaptureScreen(float x, float y, float w, float h);
void CaptureScreenAndSave(float x, float y, float w, float h, const std::string& mFilePath);
void CaptureScreenAndRotateSave(float x, float y, float w, float h, const std::string& mFilePath);
// A quarter turn clockwise as seen on screen, into a new RGBA image.
CapturedImage RotateTexture(const CapturedImage& texture);
// JPEG of the image at the given quality; throws on an encoder failure.
std::vector<std::uint8_t> EncodeJpeg(const CapturedImage& image, int quality);

}  // namespace GameUtils
}  // namespace quill::util
