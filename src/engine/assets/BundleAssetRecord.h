#pragma once
// One asset as a bundle's index lists it: its name, kind, file in the archive, and the
// values its kind needs.

#include <array>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace quill::engine {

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

}  // namespace quill::engine
