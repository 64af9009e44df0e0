#pragma once
// The index of a bundle (its entry "bundle.json"): the bundle's name and every asset with
// its kind, its file in the archive and the values its kind needs. Parse checks the whole
// index (kinds, names, file references inside the archive, numbers in range), so that a
// bundle that loaded has only faults of decoding left.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Asset.h"

namespace quill::engine {

class BundleArchive;

struct BundleAssetRecord {
  std::string name;
  AssetKind kind = AssetKind::kText;
  std::string file;  // entry name; empty for kinds made of values only
  // Sprite: the texture asset, rectangle (x, y, w, h; origin lower left), border (left,
  // bottom, right, top), pivot, pixels per unit.
  std::string texture;
  std::array<float, 4> rect{};
  std::array<float, 4> border{};
  std::array<float, 2> pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  // Atlas: its tag and its sprites' names.
  std::string tag;
  std::vector<std::string> sprites;
  // Render texture.
  int width = 0;
  int height = 0;
  int depth = 24;
  std::string format = "ARGB32";
};

struct BundleIndex {
  static constexpr std::string_view kEntryName = "bundle.json";
  static constexpr std::string_view kFormat = "quill-bundle/1";

  std::string name;
  std::vector<BundleAssetRecord> assets;

  // Throws BundleError naming the fault.
  static BundleIndex Parse(std::string_view json, const BundleArchive& archive);
  nlohmann::json ToJson() const;
};

}  // namespace quill::engine
