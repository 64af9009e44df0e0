/*
 * Derives index records from a file's relative path, reading content only where a record needs
 * values from it. RecordsFor drops settings files, names the asset through AssetName and picks the
 * kind by testing endings; a PNG goes on to PngRecords, which may add sprites described by a
 * sidecar. Files are reached through the caller's ReadFile, and no state is kept between calls.
 * The compound endings tested in RecordsFor must also stand in kCompound, or the asset's name
 * would keep part of its ending.
 */
#include "engine/assets/AssetFileRules.h"

#include <nlohmann/json.hpp>

#include "engine/assets/BundleArchive.h"
#include "engine/assets/PngDecoder.h"
#include "engine/audio/AudioDecoder.h"

namespace quill::engine {
namespace {

using nlohmann::json;

// Only text is lowered, so end must be given in lower case: "Hero.PNG" matches ".png". The cast to
// unsigned char is needed because std::tolower is undefined for negative values, which a plain
// char may hold for non-ASCII bytes.
bool EndsWith(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char a = static_cast<char>(
        std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])));
    if (a != end[i]) return false;
  }
  return true;
}

// Endings with two dots. Cutting at the last dot alone would name "lobby.scene.json" "lobby.scene"
// instead of "lobby".
constexpr std::string_view kCompound[] = {".prefab.json", ".scene.json", ".spriteatlas.json",
                                          ".rendertexture.json", ".controller.json"};

json ParseSettings(const std::string& text, const std::string& what) {
  try {
    json value = json::parse(text);
    // Thrown inside the try, yet it leaves unchanged, because BundleError is not a
    // json::exception.
    if (!value.is_object()) throw BundleError(what + " must be a JSON object");
    return value;
  } catch (const json::exception& e) {
    throw BundleError(what + " is not valid JSON: " + e.what());
  }
}

// Gives the texture record first, then its sprites. The sprites refer to the texture by asset
// name, and their own file stays empty.
std::vector<BundleAssetRecord> PngRecords(const std::string& relative, const std::string& name,
                                          const AssetFileRules::ReadFile& read) {
  std::vector<BundleAssetRecord> records;
  BundleAssetRecord texture;
  texture.name = name;
  texture.kind = AssetKind::kTexture;
  texture.file = relative;
  records.push_back(texture);

  json settings = json::object();
  // A missing sidecar is no error: the settings stay an empty object, which leads to one sprite
  // covering the image.
  if (auto sidecar = read(relative + ".json"))
    settings = ParseSettings(*sidecar, "the sprite settings \"" + relative + ".json\"");
  std::string textureType = settings.value("textureType", std::string("Sprite"));
  if (textureType == "Default") return records;
  if (textureType != "Sprite")
    throw BundleError("\"" + relative + ".json\": \"textureType\" is \"Sprite\" or \"Default\"");

  // The bounds of the numbers are checked where every bundle's index is read.
  json sprites = json::array();
  // An explicit list replaces the covering sprite, so an empty array gives a texture without
  // sprites.
  if (settings.contains("sprites")) {
    sprites = settings["sprites"];
    if (!sprites.is_array())
      throw BundleError("\"" + relative + ".json\": \"sprites\" must be an array");
  } else {
    std::optional<std::string> bytes = read(relative);
    if (!bytes) throw BundleError("\"" + relative + "\" cannot be read");
    PngDecoder::Size size = PngDecoder::ReadSize(*bytes);
    // The top-level settings serve as the single sprite's own, so a border, pivot or pixelsPerUnit
    // written there applies to it. Name and rect are overwritten: a 128 by 64 image gets the rect
    // 0, 0, 128, 64.
    json single = settings;
    single.erase("textureType");
    single["name"] = name;
    single["rect"] = {0, 0, size.width, size.height};
    sprites.push_back(single);
  }
  for (json sprite : sprites) {
    if (!sprite.is_object())
      throw BundleError("\"" + relative + ".json\": each sprite must be an object");
    BundleAssetRecord record;
    record.kind = AssetKind::kSprite;
    record.name = sprite.value("name", std::string());
    if (record.name.empty())
      throw BundleError("\"" + relative + ".json\": a sprite needs a \"name\"");
    // An absent key keeps the record's default. The length comes from the target array: four
    // numbers for rect and border, two for pivot.
    auto floats = [&](const char* key, auto& out) {
      if (!sprite.contains(key)) return;
      const json& v = sprite[key];
      if (!v.is_array() || v.size() != out.size())
        throw BundleError("\"" + relative + ".json\": \"" + key + "\" has the wrong length");
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (!v[i].is_number())
          throw BundleError("\"" + relative + ".json\": \"" + key + "\" must hold numbers");
        out[i] = v[i].get<float>();
      }
    };
    floats("rect", record.rect);
    floats("border", record.border);
    floats("pivot", record.pivot);
    if (sprite.contains("pixelsPerUnit")) {
      if (!sprite["pixelsPerUnit"].is_number())
        throw BundleError("\"" + relative + ".json\": \"pixelsPerUnit\" must be a number");
      record.pixelsPerUnit = sprite["pixelsPerUnit"].get<float>();
    }
    record.texture = name;
    records.push_back(record);
  }
  return records;
}

}  // namespace

bool AssetFileRules::IsSettingsFile(std::string_view relative) {
  std::size_t slash = relative.rfind('/');
  std::string_view file = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  // "bundle.json" must match the whole last path part in this exact case, while the sidecar ending
  // matches in any case.
  return file == "bundle.json" || EndsWith(file, ".png.json");
}

std::string AssetFileRules::AssetName(std::string_view relative) {
  std::size_t slash = relative.rfind('/');
  std::string_view file = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  for (std::string_view end : kCompound) {
    // The size test keeps a name from becoming empty: a file called just ".scene.json" falls
    // through to the last-dot rule and is named ".scene".
    if (EndsWith(file, end) && file.size() > end.size())
      return std::string(file.substr(0, file.size() - end.size()));
  }
  std::size_t dot = file.rfind('.');
  // A leading dot does not start an extension, so ".hidden" keeps its full name, as does a file
  // without a dot.
  if (dot == std::string_view::npos || dot == 0) return std::string(file);
  return std::string(file.substr(0, dot));
}

std::vector<BundleAssetRecord> AssetFileRules::RecordsFor(const std::string& relative,
                                                          const ReadFile& read) {
  // Has to come before the kinds are tested, or "hero.png.json" would reach the last branch and
  // become a text asset.
  if (IsSettingsFile(relative)) return {};
  BundleAssetRecord record;
  record.name = AssetName(relative);
  record.file = relative;
  if (EndsWith(relative, ".png")) return PngRecords(relative, record.name, read);
  if (EndsWith(relative, ".prefab.json")) {
    record.kind = AssetKind::kTemplate;
  } else if (EndsWith(relative, ".scene.json")) {
    record.kind = AssetKind::kScene;
  } else if (EndsWith(relative, ".spriteatlas.json") || EndsWith(relative, ".rendertexture.json")) {
    std::optional<std::string> text = read(relative);
    if (!text) throw BundleError("\"" + relative + "\" cannot be read");
    json settings = ParseSettings(*text, "\"" + relative + "\"");
    // These kinds live in the record's values alone. The empty file also makes BundleIndex::ToJson
    // leave out the "file" key.
    record.file.clear();
    if (EndsWith(relative, ".spriteatlas.json")) {
      record.kind = AssetKind::kSpriteAtlas;
      // Without a "tag" the atlas takes its asset name as tag.
      record.tag = settings.value("tag", record.name);
      if (!settings.contains("sprites") || !settings["sprites"].is_array())
        throw BundleError("\"" + relative + "\": \"sprites\" must be an array of sprite names");
      for (const json& s : settings["sprites"]) {
        if (!s.is_string()) throw BundleError("\"" + relative + "\": sprite names are strings");
        record.sprites.push_back(s.get<std::string>());
      }
    } else {
      record.kind = AssetKind::kRenderTexture;
      // The fallbacks equal those of BundleIndex's reader, which also checks the ranges of these
      // numbers.
      record.width = settings.value("width", 256);
      record.height = settings.value("height", 256);
      record.depth = settings.value("depth", 24);
      record.format = settings.value("format", std::string("ARGB32"));
    }
  } else if (EndsWith(relative, ".glb") || EndsWith(relative, ".gltf")) {
    record.kind = AssetKind::kModel;
  } else if (EndsWith(relative, ".controller.json")) {
    record.kind = AssetKind::kAnimatorController;
  } else if (AudioDecoder::Handles(relative)) {
    record.kind = AssetKind::kAudioClip;
  } else {
    // Other JSON files end here too: "data/items.json" becomes the text asset "items".
    record.kind = AssetKind::kText;
  }
  return {record};
}

}  // namespace quill::engine
