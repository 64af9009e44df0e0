/*
 * Reads a bundle's JSON index into records and writes records back as JSON. Parse checks the head
 * of the document, has ReadRecord check each item against the archive, and then, with all the
 * records present, matches sprites to textures. String, Floats and Int take the same location
 * text, so a message names the asset at fault. The first fault throws, so the caller gets a whole
 * index or none. ToJson writes the keys that Parse reads.
 */
#include "engine/assets/BundleIndex.h"

#include <cmath>

#include "engine/assets/BundleArchive.h"

namespace quill::engine {
namespace {

using nlohmann::json;

constexpr int kMaxRenderTextureSide = 16384;

// The number is the zero-based position in "assets". Before the name is known the text is "asset
// 3", afterwards "asset 3 ("hero")".
std::string Where(std::size_t i, const std::string& name) {
  return "asset " + std::to_string(i) + (name.empty() ? "" : " (\"" + name + "\")");
}

// With required false a missing key gives an empty string, but a value of another type still
// throws.
std::string String(const json& object, const char* key, const std::string& where,
                   bool required = true) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) throw BundleError(where + ": \"" + key + "\" is missing");
    return {};
  }
  if (!it->is_string()) throw BundleError(where + ": \"" + key + "\" must be a string");
  return it->get<std::string>();
}

// The fallback stands in only for an absent key; an array of another length than N throws.
template <std::size_t N>
std::array<float, N> Floats(const json& object, const char* key, const std::string& where,
                            std::array<float, N> fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_array() || it->size() != N)
    throw BundleError(where + ": \"" + key + "\" must be an array of " + std::to_string(N) +
                      " numbers");
  std::array<float, N> values{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!(*it)[i].is_number()) throw BundleError(where + ": \"" + key + "\" must hold numbers");
    double v = (*it)[i].get<double>();
    // Tested as double, before the narrowing to float. The finite test is needed separately
    // because a NaN compares false with the limit and would pass it. Up to 1e7 a float still holds
    // each whole number exactly.
    if (!std::isfinite(v) || std::fabs(v) > 1e7)
      throw BundleError(where + ": \"" + key + "\" holds a number out of range");
    values[i] = static_cast<float>(v);
  }
  return values;
}

int Int(const json& object, const char* key, const std::string& where, int fallback, int low,
        int high) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  // A number written as 256.0 is a floating-point value to the JSON library and is refused.
  if (!it->is_number_integer()) throw BundleError(where + ": \"" + key + "\" must be an integer");
  // Read as 64 bits so that the range test sees the real value: 4294967552 cut to 32 bits would
  // become 256 and pass.
  auto v = it->get<std::int64_t>();
  if (v < low || v > high)
    throw BundleError(where + ": \"" + key + "\" must be between " + std::to_string(low) + " and " +
                      std::to_string(high));
  return static_cast<int>(v);
}

// Kinds not listed count as needing a file, so a new kind made of values alone has to be added
// here.
bool NeedsFile(AssetKind kind) {
  switch (kind) {
    case AssetKind::kSprite:
    case AssetKind::kSpriteAtlas:
    case AssetKind::kRenderTexture:
      return false;
    default:
      return true;
  }
}

// Name and type come first: the name completes the location text for later messages, and the kind
// decides which other keys are read.
BundleAssetRecord ReadRecord(const json& item, std::size_t i, const BundleArchive& archive) {
  std::string where = Where(i, "");
  if (!item.is_object()) throw BundleError(where + " must be an object");
  BundleAssetRecord record;
  record.name = String(item, "name", where);
  where = Where(i, record.name);
  if (record.name.empty()) throw BundleError(where + ": the name is empty");
  std::string type = String(item, "type", where);
  // Also fills record.kind, on which NeedsFile and the switch below depend.
  if (!AssetKindFromName(type, record.kind))
    throw BundleError(where + ": unknown type \"" + type + "\"");
  if (NeedsFile(record.kind)) {
    record.file = String(item, "file", where);
    if (!BundleArchive::IsSafeEntryName(record.file))
      throw BundleError(where + ": the file \"" + record.file + "\" points outside the bundle");
    if (!archive.Has(record.file))
      throw BundleError(where + ": the file \"" + record.file + "\" is not in the bundle");
  }
  switch (record.kind) {
    case AssetKind::kSprite: {
      record.texture = String(item, "texture", where);
      // The zero default stands for the whole texture when AssetDecoder makes the sprite. Whether
      // a rect fits is tested there too, as the texture's size is not known here.
      record.rect = Floats<4>(item, "rect", where, {0, 0, 0, 0});
      if (record.rect[2] < 0 || record.rect[3] < 0)
        throw BundleError(where + ": the rect has a negative size");
      record.border = Floats<4>(item, "border", where, {0, 0, 0, 0});
      record.pivot = Floats<2>(item, "pivot", where, {0.5f, 0.5f});
      if (auto ppu = item.find("pixelsPerUnit"); ppu != item.end()) {
        if (!ppu->is_number()) throw BundleError(where + ": \"pixelsPerUnit\" must be a number");
        record.pixelsPerUnit = ppu->get<float>();
      }
      // Written as a negated range so that a NaN, for which both comparisons are false, is refused
      // as well.
      if (!(record.pixelsPerUnit > 0 && record.pixelsPerUnit < 1e6f))
        throw BundleError(where + ": \"pixelsPerUnit\" must be positive");
      break;
    }
    case AssetKind::kSpriteAtlas: {
      record.tag = String(item, "tag", where, false);
      // A missing and an empty tag are treated alike: the atlas's name takes their place.
      if (record.tag.empty()) record.tag = record.name;
      auto sprites = item.find("sprites");
      if (sprites == item.end() || !sprites->is_array())
        throw BundleError(where + ": \"sprites\" must be an array of sprite names");
      // Only the type of the names is checked; AssetDecoder resolves them when it makes the atlas.
      for (const json& s : *sprites) {
        if (!s.is_string()) throw BundleError(where + ": \"sprites\" must hold names");
        record.sprites.push_back(s.get<std::string>());
      }
      break;
    }
    case AssetKind::kRenderTexture:
      // Sides run from 1 to kMaxRenderTextureSide, while a depth of 0 is accepted.
      record.width = Int(item, "width", where, 256, 1, kMaxRenderTextureSide);
      record.height = Int(item, "height", where, 256, 1, kMaxRenderTextureSide);
      record.depth = Int(item, "depth", where, 24, 0, 32);
      record.format = String(item, "format", where, false);
      if (record.format.empty()) record.format = "ARGB32";
      break;
    default:
      break;
  }
  return record;
}

}  // namespace

BundleIndex BundleIndex::Parse(std::string_view text, const BundleArchive& archive) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    throw BundleError(std::string("the index is not valid JSON: ") + e.what());
  }
  if (!document.is_object()) throw BundleError("the index must be a JSON object");
  auto format = document.find("format");
  // The end test must come first, since the iterator may not be read there. The format has to
  // match kFormat exactly.
  if (format == document.end() || !format->is_string() || *format != kFormat)
    throw BundleError("the index is not of the format \"" + std::string(kFormat) + "\"");
  BundleIndex index;
  index.name = String(document, "name", "the index");
  auto assets = document.find("assets");
  if (assets == document.end() || !assets->is_array())
    throw BundleError("the index needs an array \"assets\"");
  for (std::size_t i = 0; i < assets->size(); ++i)
    index.assets.push_back(ReadRecord((*assets)[i], i, archive));
  // A second pass, because a sprite may be listed before its texture. The kind has to match too: a
  // text asset with the same name does not count.
  for (const BundleAssetRecord& r : index.assets) {
    if (r.kind == AssetKind::kSprite) {
      bool found = false;
      for (const BundleAssetRecord& t : index.assets)
        found = found || (t.kind == AssetKind::kTexture && t.name == r.texture);
      if (!found)
        throw BundleError("sprite \"" + r.name + "\" names the texture \"" + r.texture +
                          "\", which the bundle does not hold");
    }
  }
  return index;
}

// Assets keep their order, and optional values are written out even when they equal the defaults.
nlohmann::json BundleIndex::ToJson() const {
  json assetsJson = json::array();
  for (const BundleAssetRecord& r : assets) {
    json item = {{"name", r.name}, {"type", AssetKindName(r.kind)}};
    // An empty file marks a kind made of values, for which ReadRecord does not look at the key.
    if (!r.file.empty()) item["file"] = r.file;
    switch (r.kind) {
      case AssetKind::kSprite:
        item["texture"] = r.texture;
        // The fixed-size arrays become JSON arrays of the lengths Floats asks for: four, four and
        // two.
        item["rect"] = r.rect;
        item["border"] = r.border;
        item["pivot"] = r.pivot;
        item["pixelsPerUnit"] = r.pixelsPerUnit;
        break;
      case AssetKind::kSpriteAtlas:
        item["tag"] = r.tag;
        item["sprites"] = r.sprites;
        break;
      case AssetKind::kRenderTexture:
        item["width"] = r.width;
        item["height"] = r.height;
        item["depth"] = r.depth;
        item["format"] = r.format;
        break;
      default:
        break;
    }
    assetsJson.push_back(std::move(item));
  }
  // The JSON library turns a braced list of pairs that start with a string into an object, not an
  // array.
  return {{"format", kFormat}, {"name", name}, {"assets", assetsJson}};
}

}  // namespace quill::engine
