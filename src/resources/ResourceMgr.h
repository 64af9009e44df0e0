#pragma once
// The resource manager: loads resource bundles from the data folder into a cache by name,
// their dependencies first as the bundle manifest lists them, and falls back to the
// resources built into the app package when a bundle file is missing. Scripts decide when
// bundles are unloaded; a white list keeps chosen bundles through the bulk unload.
//
// Bundle names are paths below DataPath. LoadResourceBundle takes a name as given (the
// file is looked up with that exact letter case); the typed loads lower-case it first, so
// bundles are built with lower-case names (tools/quill-pack does).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/RenderTexture.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioClip.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"

namespace quill::resources {

class ResourceMgr : public engine::Singletion<ResourceMgr> {
 public:
  // The name of the manifest bundle (the folder the bundles were built in).
  static constexpr std::string_view kManifestBundle = "StreamingAssets";

  // The persistent data folder + "/Downloads/StreamingAssets/".
  static std::string DataPath();

  engine::Handle<engine::AssetBundleManifest> ABManifest;

  void ReInit() { LoadABManifest(); }
  void LoadABManifest();

  void AddWhiteBundle(const std::string& bundleName);
  bool HasWhiteBundle(const std::string& bundleName) const;
  void RemoveWhiteBundle(const std::string& bundleName);

  void UnloadBundleCache(bool unloadWhiteList);
  void UnloadBundle(const std::string& abname, bool unloadAllLoadedObjects);

  // A copy of the template asset in the scene, or nullptr.
  engine::GameObject* LoadSceneObject(const std::string& abname, const std::string& assetname);
  engine::Asset* LoadUObject(const std::string& abname, const std::string& assetname);
  // nullptr when the bundle loaded (its scenes can now be opened by name); otherwise the
  // built-in resource at abname.
  engine::Asset* LoadScene(const std::string& abname, const std::string& assetname);
  // The file DataPath + txtPath + fileExtens, else the built-in text at txtPath.
  std::optional<std::string> LoadText(const std::string& txtPath, const std::string& fileExtens);
  // Kept for scripts that call it; it writes nothing.
  void SaveTextFile(const std::string& text, const std::string& filePath);
  engine::Texture2D* LoadTexture(const std::string& abname, const std::string& assetname);
  engine::SpriteAsset* LoadSprite(const std::string& abname, const std::string& assetname);
  engine::SpriteAtlas* LoadSpriteAtlas(const std::string& abname, const std::string& assetname);
  engine::RenderTexture* LoadRenderTexture(const std::string& abname, const std::string& assetname);
  std::vector<engine::SpriteAsset*> LoadAllSprites(const std::string& abname);
  engine::AssetBundle* LoadResourceBundle(std::string abname);

  // Host code only. T is an asset class (engine::Asset for any kind).
  template <class T>
  T* LoadAsset(const std::string& abname, const std::string& assetname) {
    std::string lower = Lower(abname);
    if (engine::AssetBundle* bundle = LoadResourceBundle(lower))
      return bundle->LoadAsset<T>(assetname);
    return LoadRes<T>(lower);
  }
  template <class T>
  std::vector<T*> LoadAllAssets(const std::string& abname) {
    std::string lower = Lower(abname);
    if (engine::AssetBundle* bundle = LoadResourceBundle(lower)) return bundle->LoadAllAssets<T>();
    return LoadAllRes<T>(lower);
  }
  template <class T>
  T* LoadRes(const std::string& abname) {
    return engine::Resources::Instance().Load<T>(abname);
  }
  // Every built-in resource under abname in the order found, without the first (for a
  // sprite sheet, the sheet's texture), each as a T or nullptr when it is not one.
  template <class T>
  std::vector<T*> LoadAllRes(const std::string& abname) {
    std::vector<engine::Asset*> all = engine::Resources::Instance().LoadAll(abname);
    std::vector<T*> typed;
    for (std::size_t i = 1; i < all.size(); ++i) typed.push_back(engine::AssetAs<T>(all[i]));
    return typed;
  }

  // The cache, for tests and tools: bundle names in order.
  std::vector<std::string> CachedBundleNames() const;
  const std::vector<std::string>& Variants() const noexcept { return m_Variants; }
  void SetVariants(std::vector<std::string> variants) { m_Variants = std::move(variants); }

  static std::string Lower(std::string_view text);

 private:
  void LoadDependencies(const std::string& name);
  std::string RemapVariantName(const std::string& bundleName) const;

  std::vector<std::string> m_Variants;
  std::map<std::string, engine::Handle<engine::AssetBundle>> m_bundlesCache;
  std::map<std::string, bool> m_whiteList;
  // Bundles whose dependencies are being loaded, in order, to catch a cycle.
  std::vector<std::string> loading_;
};

}  // namespace quill::resources
