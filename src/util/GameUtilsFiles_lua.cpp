// The file part of GameUtils as scripts reach it, with the host objects it hands out: the
// zip reader of the stepwise extraction, the list of texts and captured pictures. Byte
// arrays cross as Lua strings.
#include "lua/Bind.h"
#include "util/GameUtilsFiles.h"

namespace quill::util {
namespace {

// The iterator pair copies by length, so NUL bytes and bytes above 0x7F inside a Lua string
// survive.
std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
// The reverse copy, again by length: the resulting string is raw bytes and need not be valid
// UTF-8.
std::string Text(const std::vector<std::uint8_t>& b) {
  return {b.begin(), b.end()};
}

// Keeps an absent file apart from an empty one: nullopt stays nullopt and reaches the script as
// nil, while a vector of no bytes becomes "".
std::optional<std::string> OptionalText(const std::optional<std::vector<std::uint8_t>>& b) {
  if (!b) return std::nullopt;
  return Text(*b);
}

}  // namespace

QUILL_LUA_BINDINGS(GameUtilsFiles) {
  m.Class<base::ZipReader>("ZipInputStream")
      .Doc("an archive opened for stepwise extraction (from GetZipInputStream)");
  m.Class<CapturedImage>("CapturedImage")
      .Doc("an RGBA picture taken from the screen")
      .Property("width", [](CapturedImage& i) { return i.width; })
      .Doc("width in pixels")
      .Property("height", [](CapturedImage& i) { return i.height; })
      .Doc("height in pixels");
  m.Class<StringList>("StringList")
      .Doc("a growable list of texts (GameUtils.NewList makes one)")
      .Constructor<>()
      .Doc("an empty list")
      .Method("Add", &StringList::Add)
      .Doc("appends a text")
      .Method("Insert", &StringList::Insert)
      .Doc("inserts a text at a 0-based index (0..Count)")
      .Method("Remove", &StringList::Remove)
      .Doc("removes the first equal text; false when there is none")
      .Method("RemoveAt", &StringList::RemoveAt)
      .Doc("removes the text at a 0-based index")
      .Method("Clear", &StringList::Clear)
      .Doc("removes every text")
      .Method("Contains", &StringList::Contains)
      .Doc("whether an equal text is in the list")
      .Method("IndexOf", &StringList::IndexOf)
      .Doc("the 0-based index of the first equal text, or -1")
      .Method("get_Item", [](StringList& l, int i) { return l.Get(i); })
      .Doc("the text at a 0-based index")
      .Method("set_Item", [](StringList& l, int i, std::string v) { l.Set(i, std::move(v)); })
      .Doc("replaces the text at a 0-based index")
      .Method("ToArray", [](StringList& l) { return l.ToArray(); })
      .Doc("the texts as a Lua array")
      .Property("Count", &StringList::Count)
      .Doc("the number of texts");

  m.StaticClass("GameUtils")
      .Doc("host helpers for files, saves, archives, formatting and the device")
      .Function(
          "NewByteBuffer",
          [](const std::string& bytes) { return GameUtilsFiles::NewByteBuffer(Bytes(bytes)); },
          [] { return GameUtilsFiles::NewByteBuffer(); })
      .Doc("a new empty byte buffer, or one for reading these bytes")
      .Function("NewList", [] { return GameUtilsFiles::NewList(); })
      .Doc("a new empty StringList")
      .Function("SaveGameData", &GameUtilsFiles::SaveGameData)
      .Doc("writes an array of texts to the file, replacing it whole (no holes allowed)")
      .Function("ReadGameData", &GameUtilsFiles::ReadGameData)
      .Doc(
          "the texts saved by SaveGameData, with their count first; raises when the file is "
          "missing or damaged")
      .Function("SaveUserData", &GameUtilsFiles::SaveUserData)
      .Doc("writes one text (typically JSON) to the file, replacing it whole")
      .Function("ReadUserData", &GameUtilsFiles::ReadUserData)
      .Doc("the text saved by SaveUserData; raises when the file is missing or damaged")
      .Function("SaveFileBytes",
                [](const std::string& path, const std::optional<std::string>& bytes) {
                  if (bytes) GameUtilsFiles::SaveFileBytes(path, Bytes(*bytes));
                })
      .Doc("writes the bytes to the file, replacing it whole; nil writes nothing")
      .Function("SaveFileText", &GameUtilsFiles::SaveFileText)
      .Doc("writes the text to the file, replacing it whole")
      .Function("SaveFileBytesModeForAppend", &GameUtilsFiles::SaveFileBytesModeForAppend)
      .Doc("appends the text to the file")
      .Function(
          "LoadFileBytes",
          [](const std::string& path) { return OptionalText(GameUtilsFiles::LoadFileBytes(path)); })
      .Doc("the file's bytes, or nil when it does not exist")
      .Function("LoadFileText", &GameUtilsFiles::LoadFileText)
      .Doc("the file's text (a byte-order mark dropped), or nil when it does not exist")
      .Function("FileExists", &GameUtilsFiles::FileExists)
      .Doc("whether the file exists")
      .Function("FileDelete", &GameUtilsFiles::FileDelete)
      .Doc("deletes the file, if it exists")
      .Function("CreateDirectory", &GameUtilsFiles::CreateDirectory)
      .Doc("creates the folder and its parents")
      .Function("DeleteDirectory", &GameUtilsFiles::DeleteDirectory)
      .Doc("deletes the folder with everything in it")
      .Function("GetMD5String",
                [](const std::string& text) { return GameUtilsFiles::GetMD5String(text); })
      .Doc(
          "MD5 of the text's ASCII form (other characters count as \"?\"), 32 lowercase hex digits")
      .Function("MD5file", &GameUtilsFiles::MD5file)
      .Doc("MD5 of the file's content, 32 lowercase hex digits")
      .Function("UnzipFileByPath", &GameUtilsFiles::UnzipFileByPath)
      .Doc("extracts every entry of the archive file into the folder")
      .Function("UnzipFileByBytes",
                [](const std::optional<std::string>& bytes, std::string out) {
                  GameUtilsFiles::UnzipFileByBytes(
                      bytes ? std::optional(Bytes(*bytes)) : std::nullopt, std::move(out));
                })
      .Doc("extracts every entry of the archive bytes into the folder")
      // A readable stream from a script is the archive's bytes, or a reader from GetZipInputStream.
      .Function(
          "UnzipOneFile",
          [](const std::shared_ptr<base::ZipReader>& reader, std::string out) {
            GameUtilsFiles::UnzipOneFile(reader, std::move(out));
          },
          [](const std::string& bytes, std::string out) {
            GameUtilsFiles::UnzipFileByBytes(Bytes(bytes), std::move(out));
          })
      .Doc("extracts every entry of an archive (a reader or its bytes) into the folder")
      .Function("GetZipInputStream",
                [](const std::string& bytes, std::string out) {
                  return GameUtilsFiles::GetZipInputStream(Bytes(bytes), std::move(out));
                })
      .Doc("opens archive bytes for stepwise extraction into the folder and sets currZipSize to 0")
      .Function("UnzipOneFiles", &GameUtilsFiles::UnzipOneFiles)
      .Doc("extracts the next entry; the reader again, or nil when no entry is left")
      .Function("Decompress",
                [](const std::string& bytes) { return GameUtilsFiles::Decompress(Bytes(bytes)); })
      .Doc("the text inside gzip data")
      .Function("CaptureScreen",
                [](float x, float y, float w, float h) {
                  return std::make_shared<CapturedImage>(GameUtilsFiles::CaptureScreen(x, y, w, h));
                })
      .Doc("the screen rectangle (origin lower left, pixels) as a picture")
      .Function("CaptureScreenAndSave", &GameUtilsFiles::CaptureScreenAndSave)
      .Doc("saves the screen rectangle as a JPEG file")
      .Function("CaptureScreenAndRotateSave", &GameUtilsFiles::CaptureScreenAndRotateSave)
      .Doc("saves the screen rectangle turned a quarter clockwise as a JPEG file")
      .Function("RotateTexture",
                [](const std::shared_ptr<CapturedImage>& image) {
                  if (!image) throw std::invalid_argument("RotateTexture needs an image");
                  return std::make_shared<CapturedImage>(GameUtilsFiles::RotateTexture(*image));
                })
      .Doc("a new picture turned a quarter clockwise")
      .Property("currZipSize", &GameUtilsFiles::GetCurrZipSize, &GameUtilsFiles::SetCurrZipSize)
      .Doc("compressed bytes of the entries extracted stepwise so far (scripts may reset it)");
}

}  // namespace quill::util
