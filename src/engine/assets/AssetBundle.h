#pragma once
// A resource bundle: a zip archive holding an index ("bundle.json") and the files of its
// assets (templates, scenes, texts, PNG textures and their sprites, sprite atlases,
// render-texture descriptions, WAV and Ogg Vorbis clips). The format is described in
// BUNDLES.md beside this file; tools/quill-pack builds bundles from a folder tree.
//
// A bundle is loaded from bytes in memory; the index is checked whole at load, assets are
// decoded on their first load and the same asset object is returned afterwards.
// Everything in a bundle is outside input: a bundle that is not a zip, is truncated,
// names a file outside itself, declares oversized entries or images, or whose files do
// not decode, gives a clear error line and no bundle or no asset, never a crash.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/scene/Object.h"

namespace quill::engine {

class BundleArchive;
struct BundleIndex;
class SceneAsset;

class AssetBundle final : public Object {
 public:
  // Bounds of what a bundle may declare; the archive is refused beyond them.
  static constexpr std::size_t kMaxArchiveBytes = 512u * 1024 * 1024;
  static constexpr std::size_t kMaxEntries = 20000;
  static constexpr std::uint64_t kMaxEntryBytes = 128u * 1024 * 1024;
  static constexpr std::size_t kMaxIndexBytes = 8u * 1024 * 1024;

  // nullptr, with an error line naming `source`, when the bytes are no good bundle.
  static AssetBundle* LoadFromMemory(std::vector<std::uint8_t> bytes, std::string_view source);
  // Every bundle loaded in the current World and not unloaded.
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();

  ~AssetBundle() override;

  // The name in the bundle's index (its path below the build folder, lower case).
  const std::string& name() const noexcept;
  const std::string& source() const noexcept { return source_; }
  bool Contains(std::string_view assetName) const;
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;

  // The asset of that name (names match without regard to case, as asset names do in the
  // engine's bundles) and kind; any kind when none is given. nullptr when there is none:
  // an asset of that name but another kind, or one that does not decode, is logged.
  Asset* LoadAsset(std::string_view assetName, std::optional<AssetKind> kind = std::nullopt);
  template <class T>
  T* LoadAsset(std::string_view assetName) {
    if constexpr (std::is_same_v<T, Asset>) {
      return LoadAsset(assetName, std::nullopt);
    } else {
      return static_cast<T*>(LoadAsset(assetName, T::kKind));
    }
  }
  // In index order; assets that do not decode are logged and left out.
  std::vector<Asset*> LoadAllAssets(std::optional<AssetKind> kind = std::nullopt);
  template <class T>
  std::vector<T*> LoadAllAssets() {
    std::vector<T*> typed;
    std::optional<AssetKind> kind;
    if constexpr (!std::is_same_v<T, Asset>) kind = T::kKind;
    for (Asset* a : LoadAllAssets(kind)) typed.push_back(static_cast<T*>(a));
    return typed;
  }
  // A scene this bundle holds, by name (without regard to case), or nullptr.
  SceneAsset* FindScene(std::string_view sceneName);

  // Destroys the bundle now; with unloadAllLoadedObjects every asset loaded from it too,
  // so their handles read as gone. Do not touch the bundle afterwards.
  void Unload(bool unloadAllLoadedObjects);

 private:
  AssetBundle(std::string source, std::unique_ptr<BundleArchive> archive,
              std::unique_ptr<BundleIndex> index);
  Asset* LoadRecord(std::size_t recordIndex);
  Asset* Decode(const BundleAssetRecord& record);
  const AssetDecoder::Sources& Sources();

  std::string source_;
  std::unique_ptr<BundleArchive> archive_;
  std::unique_ptr<BundleIndex> index_;
  // Decoded assets by record index.
  std::map<std::size_t, Handle<Asset>> loaded_;
  // Records that failed once are not decoded (and logged) again.
  std::vector<bool> failed_;
  std::unique_ptr<AssetDecoder::Sources> sources_;
  // Record indices by lower-cased asset name, in index order.
  std::map<std::string, std::vector<std::size_t>, std::less<>> byName_;
};

}  // namespace quill::engine
