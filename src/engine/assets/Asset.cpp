/*
 * Converts between asset kinds and their type names by a linear search of one table, so both
 * directions agree.
 */
#include "engine/assets/Asset.h"

#include <array>
#include <utility>

namespace quill::engine {
namespace {

// The count must match the rows: with too few rows, the spare pairs are value-initialised and
// would map an empty name to kText.
constexpr std::array<std::pair<AssetKind, std::string_view>, 11> kNames{{
    {AssetKind::kText, "TextAsset"},
    {AssetKind::kTexture, "Texture2D"},
    {AssetKind::kSprite, "Sprite"},
    {AssetKind::kSpriteAtlas, "SpriteAtlas"},
    {AssetKind::kRenderTexture, "RenderTexture"},
    {AssetKind::kAudioClip, "AudioClip"},
    {AssetKind::kTemplate, "GameObject"},
    {AssetKind::kScene, "Scene"},
    {AssetKind::kManifest, "AssetBundleManifest"},
    {AssetKind::kModel, "Model"},
    {AssetKind::kAnimatorController, "AnimatorController"},
}};

}  // namespace

std::string_view AssetKindName(AssetKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return "Asset";
}

// Matching is exact, including case, and `kind` keeps its old value when false is returned.
bool AssetKindFromName(std::string_view name, AssetKind& kind) {
  for (const auto& [k, n] : kNames) {
    if (n == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace quill::engine
