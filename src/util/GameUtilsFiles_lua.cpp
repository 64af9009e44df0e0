// The file part of GameUtils as scripts reach it, with the host objects it hands out: the
// zip reader of the stepwise extraction, the list of texts and captured pictures. Byte
// arrays cross as Lua strings.
#include "lua/Bind.h"
#include "util/GameUtilsFiles.h"

namespace quill {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
std::string Text(const std::vector<std::uint8_t>& b) {
  return {b.begin(), b.end()};
}

std::optional<std::string> OptionalText(const std::optional<std::vector<std::uint8_t>>& b) {
  if (!b) return std::nullopt;
  return Text(*b);
}

}  // namespace

QUILL_LUA_BINDINGS(GameUtilsFiles) {
  m.Class<ZipReader>("ZipInputStream");
  m.Class<CapturedImage>("CapturedImage")
      .Property("width", [](CapturedImage& i) { return i.width; })
      .Property("height", [](CapturedImage& i) { return i.height; });
  m.Class<StringList>("StringList")
      .Constructor<>()
      .Method("Add", &StringList::Add)
      .Method("Insert", &StringList::Insert)
      .Method("Remove", &StringList::Remove)
      .Method("RemoveAt", &StringList::RemoveAt)
      .Method("Clear", &StringList::Clear)
      .Method("Contains", &StringList::Contains)
      .Method("IndexOf", &StringList::IndexOf)
      .Method("get_Item", [](StringList& l, int i) { return l.Get(i); })
      .Method("set_Item", [](StringList& l, int i, std::string v) { l.Set(i, std::move(v)); })
      .Method("ToArray", [](StringList& l) { return l.ToArray(); })
      .Property("Count", &StringList::Count);

  m.StaticClass("GameUtils")
      .Function(
          "NewByteBuffer",
          [](const std::string& bytes) { return GameUtils::NewByteBuffer(Bytes(bytes)); },
          [] { return GameUtils::NewByteBuffer(); })
      .Function("NewList", [] { return GameUtils::NewList(); })
      .Function("SaveGameData", &GameUtils::SaveGameData)
      .Function("ReadGameData", &GameUtils::ReadGameData)
      .Function("SaveUserData", &GameUtils::SaveUserData)
      .Function("ReadUserData", &GameUtils::ReadUserData)
      .Function("SaveFileBytes",
                [](const std::string& path, const std::optional<std::string>& bytes) {
                  if (bytes) GameUtils::SaveFileBytes(path, Bytes(*bytes));
                })
      .Function("SaveFileText", &GameUtils::SaveFileText)
      .Function("SaveFileBytesModeForAppend", &GameUtils::SaveFileBytesModeForAppend)
      .Function(
          "LoadFileBytes",
          [](const std::string& path) { return OptionalText(GameUtils::LoadFileBytes(path)); })
      .Function("LoadFileText", &GameUtils::LoadFileText)
      .Function("FileExists", &GameUtils::FileExists)
      .Function("FileDelete", &GameUtils::FileDelete)
      .Function("CreateDirectory", &GameUtils::CreateDirectory)
      .Function("DeleteDirectory", &GameUtils::DeleteDirectory)
      .Function("GetMD5String",
                [](const std::string& text) { return GameUtils::GetMD5String(text); })
      .Function("MD5file", &GameUtils::MD5file)
      .Function("UnzipFileByPath", &GameUtils::UnzipFileByPath)
      .Function("UnzipFileByBytes",
                [](const std::optional<std::string>& bytes, std::string out) {
                  GameUtils::UnzipFileByBytes(bytes ? std::optional(Bytes(*bytes)) : std::nullopt,
                                              std::move(out));
                })
      // A readable stream from a script is the archive's bytes, or a reader from GetZipInputStream.
      .Function(
          "UnzipOneFile",
          [](const std::shared_ptr<ZipReader>& reader, std::string out) {
            GameUtils::UnzipOneFile(reader, std::move(out));
          },
          [](const std::string& bytes, std::string out) {
            GameUtils::UnzipFileByBytes(Bytes(bytes), std::move(out));
          })
      .Function("GetZipInputStream",
                [](const std::string& bytes, std::string out) {
                  return GameUtils::GetZipInputStream(Bytes(bytes), std::move(out));
                })
      .Function("UnzipOneFiles", &GameUtils::UnzipOneFiles)
      .Function("Decompress",
                [](const std::string& bytes) { return GameUtils::Decompress(Bytes(bytes)); })
      .Function("CaptureScreen",
                [](float x, float y, float w, float h) {
                  return std::make_shared<CapturedImage>(GameUtils::CaptureScreen(x, y, w, h));
                })
      .Function("CaptureScreenAndSave", &GameUtils::CaptureScreenAndSave)
      .Function("CaptureScreenAndRotateSave", &GameUtils::CaptureScreenAndRotateSave)
      .Function("RotateTexture",
                [](const std::shared_ptr<CapturedImage>& image) {
                  if (!image) throw std::invalid_argument("RotateTexture needs an image");
                  return std::make_shared<CapturedImage>(GameUtils::RotateTexture(*image));
                })
      .Property("currZipSize", &GameUtils::GetCurrZipSize, &GameUtils::SetCurrZipSize);
}

}  // namespace quill
