#pragma once
// How a file of a bundle folder (or of the built-in resources) becomes assets, by its
// name (BUNDLES.md has the table):
//   *.prefab.json        a template (GameObject)      *.scene.json   a scene
//   *.spriteatlas.json   a sprite atlas               *.rendertexture.json  a render texture
//   *.png                a texture and its sprites (one covering it, unless the sidecar
//                        <file>.png.json says otherwise)
//   *.wav, *.ogg         an audio clip
//   *.glb, *.gltf        a model          *.controller.json  an animator controller
//   bundle.json, *.png.json  settings, not assets      anything else  a text asset
// The asset's name is the file name without those endings.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/BundleIndex.h"

namespace quill::engine {

struct AssetFileRules {
  // Reads a file of the same folder tree by relative path ("/" separated); nothing when
  // it does not exist.
  using ReadFile = std::function<std::optional<std::string>(const std::string& relative)>;

  // Whether the file is a settings file rather than an asset.
  static bool IsSettingsFile(std::string_view relative);
  // The asset name of a file: its last path part without the endings above.
  static std::string AssetName(std::string_view relative);
  // The assets the file holds, main asset first. Throws BundleError for a file whose
  // settings (a sidecar, an atlas or render-texture description) do not read.
  static std::vector<BundleAssetRecord> RecordsFor(const std::string& relative,
                                                   const ReadFile& read);
};

}  // namespace quill::engine
