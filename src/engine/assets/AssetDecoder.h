#pragma once
// Makes the asset object of one index record from its file's bytes: the shared step of
// bundles and of the built-in resources. Sprites and atlases name other assets of the
// same source, which the caller resolves. Throws BundleError naming the fault.

#include <functional>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/BundleIndex.h"

namespace quill::engine {

class AnimatorControllerAsset;
class ModelAsset;
class SpriteAsset;
class Texture2D;

struct AssetDecoder {
  struct Sources {
    ObjectId bundle = kNoObject;
    std::string sourceName;  // for messages and template sources
    std::function<std::string(const std::string& file)> read;
    std::function<Texture2D*(const std::string& name)> texture;
    std::function<SpriteAsset*(const std::string& name)> sprite;
    // Templates place models and controllers of the same source; may be empty.
    std::function<ModelAsset*(const std::string& name)> model;
    std::function<AnimatorControllerAsset*(const std::string& name)> controller;
  };

  // The new asset, owned by the World's AssetStore.
  static Asset* Decode(const BundleAssetRecord& record, const Sources& sources);
};

}  // namespace quill::engine
