/*
 * Serves assets by name out of bundles, with the built-in resources as fallback. The loads meet in
 * LoadResourceBundle, which looks in the cache, then for the file, and loads the dependencies
 * before the bundle itself. That step needs ABManifest, read on demand when ReInit has not done
 * so. The fallback depends on the bundle, not the asset: an asset missing from a loaded bundle is
 * not searched for among the built-in ones. Cached bundles are held by handle, so one unloaded
 * elsewhere is noticed at the next load.
 */
#include "resources/ResourceMgr.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleArchive.h"
#include "engine/runtime/Log.h"
#include "engine/templates/Instantiate.h"
#include "host/AppConst.h"
#include "host/AppPaths.h"

namespace quill::resources {
namespace fs = std::filesystem;
namespace {

// A bundle name or text path is a relative path below DataPath; anything else (an
// absolute path, "..", a backslash) would read outside the data folder.
bool SafeName(std::string_view name) {
  return engine::BundleArchive::IsSafeEntryName(name);
}

// Gives the whole file or nullopt, never a part of it. The size is checked before the buffer is
// allocated, so an oversized file costs no memory. Only that case is logged here; other failures
// are left to the caller to report.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& file, std::size_t limit) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  if (size > limit) {
    engine::LogError("\"" + file.string() + "\" is larger than the limit of " +
                     std::to_string(limit) + " bytes");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes than file_size promised, for instance because the file shrank in between, counts
  // as a failure.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
  return bytes;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

}  // namespace

std::string ResourceMgr::DataPath() {
  return host::AppPaths::DataPath();
}

std::string ResourceMgr::Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
  // char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A missing file is no error and leaves ABManifest as it was, and so does a file that cannot be
// read or holds no manifest. The old manifest is given up only once the new one is in hand.
void ResourceMgr::LoadABManifest() {
  fs::path file = fs::path(DataPath()) / std::string(kManifestBundle);
  if (!IsFile(file)) return;
  auto bytes = ReadFile(file, engine::AssetBundle::kMaxArchiveBytes);
  if (!bytes) {
    engine::LogError("The bundle manifest \"" + file.string() + "\" cannot be read");
    return;
  }
  engine::AssetBundle* bundle =
      engine::AssetBundle::LoadFromMemory(std::move(*bytes), file.string());
  if (!bundle) return;
  auto* manifest =
      bundle->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
  if (manifest) {
    // The manifest read before (a hot update replaced the file) is let go.
    if (engine::AssetBundleManifest* old = ABManifest.Get(); old && old != manifest)
      engine::AssetStore::Instance().Destroy(old->Id());
    ABManifest = manifest;
  } else {
    engine::LogError("The bundle manifest \"" + file.string() + "\" holds no " +
                     std::string(engine::AssetBundleManifest::kAssetName));
  }
  // The bundle was needed only to reach the manifest; false keeps the loaded manifest alive for
  // ABManifest.
  bundle->Unload(false);
}

// UnloadBundleCache compares these names with the cache keys exactly, so a name has to be given in
// the same letter case and with ExtName at its end. Adding a name twice changes nothing.
void ResourceMgr::AddWhiteBundle(const std::string& bundleName) {
  m_whiteList.emplace(bundleName, true);
}

bool ResourceMgr::HasWhiteBundle(const std::string& bundleName) const {
  return m_whiteList.count(bundleName) > 0;
}

void ResourceMgr::RemoveWhiteBundle(const std::string& bundleName) {
  m_whiteList.erase(bundleName);
}

void ResourceMgr::UnloadBundleCache(bool unloadWhiteList) {
  // The names are collected first because erasing from the map inside the loop over it would
  // invalidate the loop's iterator.
  std::vector<std::string> names;
  for (const auto& [name, bundle] : m_bundlesCache) {
    if (unloadWhiteList || !HasWhiteBundle(name)) names.push_back(name);
  }
  for (const std::string& name : names) {
    if (engine::AssetBundle* bundle = m_bundlesCache[name].Get()) bundle->Unload(false);
    m_bundlesCache.erase(name);
  }
}

// Here abname must be the cache key itself, ExtName included, since nothing is appended or
// lower-cased. An unknown name does nothing.
void ResourceMgr::UnloadBundle(const std::string& abname, bool unloadAllLoadedObjects) {
  auto it = m_bundlesCache.find(abname);
  if (it == m_bundlesCache.end()) return;
  // The handle is copied because erasing the entry destroys the one in the map; the cache has
  // already forgotten the bundle when Unload runs.
  engine::Handle<engine::AssetBundle> bundle = it->second;
  m_bundlesCache.erase(it);
  if (engine::AssetBundle* b = bundle.Get()) b->Unload(unloadAllLoadedObjects);
}

engine::GameObject* ResourceMgr::LoadSceneObject(const std::string& abname,
                                                 const std::string& assetname) {
  // Loaded as any kind of asset rather than as a template, so that an asset of the wrong kind can
  // be logged by its kind instead of looking like a missing one.
  engine::Asset* asset = LoadAsset<engine::Asset>(abname, assetname);
  if (!asset) return nullptr;
  auto* prefab = engine::AssetAs<engine::TemplateAsset>(asset);
  if (!prefab) {
    engine::LogError("\"" + assetname + "\" of \"" + abname + "\" is a " +
                     std::string(engine::AssetKindName(asset->kind())) +
                     ", not a template of a scene object");
    return nullptr;
  }
  return engine::Instantiate(prefab->value());
}

engine::Asset* ResourceMgr::LoadUObject(const std::string& abname, const std::string& assetname) {
  return LoadAsset<engine::Asset>(abname, assetname);
}

engine::Asset* ResourceMgr::LoadScene(const std::string& abname, const std::string& assetname) {
  (void)assetname;  // scenes open by name once their bundle is loaded
  std::string lower = Lower(abname);
  // The result is reversed from the other loads: nullptr here means the bundle is ready, though it
  // also comes back when neither bundle nor built-in resource exists.
  if (LoadResourceBundle(lower)) return nullptr;
  return LoadRes<engine::Asset>(lower);
}

std::optional<std::string> ResourceMgr::LoadText(const std::string& txtPath,
                                                 const std::string& fileExtens) {
  std::string relative = txtPath + fileExtens;
  if (SafeName(relative)) {
    fs::path file = fs::path(DataPath()) / relative;
    if (IsFile(file)) {
      if (auto bytes = ReadFile(file, engine::AssetBundle::kMaxEntryBytes))
        return std::string(bytes->begin(), bytes->end());
    }
  } else {
    engine::LogError("Text \"" + relative + "\" is not a path inside the data folder");
  }
  // The built-in lookup uses txtPath without the extension: for "cfg/a" and ".txt" the file tried
  // is "cfg/a.txt", the resource "cfg/a". It is also reached after a rejected path or a failed
  // read.
  if (auto* text = LoadRes<engine::TextAsset>(txtPath)) return text->text();
  return std::nullopt;
}

void ResourceMgr::SaveTextFile(const std::string& text, const std::string& filePath) {
  (void)text;
  (void)filePath;
}

engine::Texture2D* ResourceMgr::LoadTexture(const std::string& abname,
                                            const std::string& assetname) {
  return LoadAsset<engine::Texture2D>(abname, assetname);
}

engine::SpriteAsset* ResourceMgr::LoadSprite(const std::string& abname,
                                             const std::string& assetname) {
  return LoadAsset<engine::SpriteAsset>(abname, assetname);
}

engine::SpriteAtlas* ResourceMgr::LoadSpriteAtlas(const std::string& abname,
                                                  const std::string& assetname) {
  return LoadAsset<engine::SpriteAtlas>(abname, assetname);
}

engine::RenderTexture* ResourceMgr::LoadRenderTexture(const std::string& abname,
                                                      const std::string& assetname) {
  return LoadAsset<engine::RenderTexture>(abname, assetname);
}

std::vector<engine::SpriteAsset*> ResourceMgr::LoadAllSprites(const std::string& abname) {
  return LoadAllAssets<engine::SpriteAsset>(abname);
}

// Taken by value because ExtName is appended when absent. If ExtName were ".ab", "ui" and "ui.ab"
// would both end up as the cache key "ui.ab".
engine::AssetBundle* ResourceMgr::LoadResourceBundle(std::string abname) {
  const std::string ext = host::AppConst::ExtName;
  if (abname.size() < ext.size() ||
      abname.compare(abname.size() - ext.size(), ext.size(), ext) != 0)
    abname += ext;
  auto cached = m_bundlesCache.find(abname);
  if (cached != m_bundlesCache.end()) {
    if (engine::AssetBundle* bundle = cached->second.Get()) return bundle;
    m_bundlesCache.erase(cached);  // unloaded behind the cache's back
  }
  if (!SafeName(abname)) {
    engine::LogError("Bundle \"" + abname + "\" is not a path inside the data folder");
    return nullptr;
  }
  fs::path file = fs::path(DataPath()) / abname;
  if (!IsFile(file)) return nullptr;
  // A bundle enters the cache only after its dependencies, so a cycle would recurse without end.
  // If a needs b and b needs a, loading_ is [a, b] when a is asked for again: "a -> b -> a" is
  // logged, that inner call returns nullptr, and b and then a still go on to load.
  if (std::find(loading_.begin(), loading_.end(), abname) != loading_.end()) {
    std::string cycle;
    for (auto it = std::find(loading_.begin(), loading_.end(), abname); it != loading_.end(); ++it)
      cycle += *it + " -> ";
    engine::LogError("Bundle dependency cycle: " + cycle + abname + "; \"" + abname +
                     "\" is not loaded again as its own dependency");
    return nullptr;
  }
  if (!ABManifest.Alive()) LoadABManifest();
  // The name stays on loading_ only while its dependencies load. Push and pop have to pair up, or
  // a later load of the same bundle would be taken for a cycle.
  loading_.push_back(abname);
  LoadDependencies(abname);
  loading_.pop_back();
  auto bytes = ReadFile(file, engine::AssetBundle::kMaxArchiveBytes);
  if (!bytes) {
    engine::LogError("Bundle \"" + file.string() + "\" cannot be read");
    return nullptr;
  }
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes), abname);
  // A failed load is not cached, so the next call tries the file again.
  if (bundle) m_bundlesCache[abname] = bundle;
  return bundle;
}

// Nothing here stops the caller: without a manifest, or when a dependency fails to load, the
// bundle that asked is loaded all the same.
void ResourceMgr::LoadDependencies(const std::string& name) {
  engine::AssetBundleManifest* manifest = ABManifest.Get();
  if (!manifest) {
    engine::LogError(
        "Please initialize AssetBundleManifest by calling ResourceMgr.ReInit() first; "
        "the dependencies of \"" +
        name + "\" are not loaded");
    return;
  }
  std::vector<std::string> cycle;
  std::vector<std::string> dependencies = manifest->GetAllDependencies(name, &cycle);
  if (!cycle.empty()) {
    std::string text;
    for (std::size_t i = 0; i < cycle.size(); ++i) text += (i ? " -> " : "") + cycle[i];
    engine::LogError("Bundle dependency cycle in the manifest: " + text);
  }
  for (std::string& dependency : dependencies) dependency = RemapVariantName(dependency);
  for (const std::string& dependency : dependencies) LoadResourceBundle(dependency);
}

// Swaps a bundle for its sibling whose variant comes earliest in m_Variants. The first dot splits
// base from variant: with m_Variants {"hd", "sd"} and siblings "ui.sd" and "ui.hd", a request for
// "ui.sd" has base "ui"; "sd" ranks 1, "hd" ranks 0, so "ui.hd" is returned. A name the manifest
// does not list with a variant, or one with no sibling in m_Variants, comes back unchanged.
std::string ResourceMgr::RemapVariantName(const std::string& bundleName) const {
  engine::AssetBundleManifest* manifest = ABManifest.Get();
  if (!manifest) return bundleName;
  std::vector<std::string> withVariant = manifest->GetAllAssetBundlesWithVariant();
  if (std::find(withVariant.begin(), withVariant.end(), bundleName) == withVariant.end())
    return bundleName;
  std::string base = bundleName.substr(0, bundleName.find('.'));
  // Starts one past the last valid rank, so the first listed variant found wins until a lower rank
  // turns up; with m_Variants empty nothing can win.
  std::size_t bestRank = m_Variants.size();
  std::string best;
  for (const std::string& candidate : withVariant) {
    std::size_t dot = candidate.find('.');
    if (candidate.substr(0, dot) != base || dot == std::string::npos) continue;
    auto rank = std::find(m_Variants.begin(), m_Variants.end(), candidate.substr(dot + 1));
    auto at = static_cast<std::size_t>(rank - m_Variants.begin());
    if (rank != m_Variants.end() && at < bestRank) {
      bestRank = at;
      best = candidate;
    }
  }
  return best.empty() ? bundleName : best;
}

// Names whose bundle was unloaded elsewhere are still listed until a load or unload drops the
// entry.
std::vector<std::string> ResourceMgr::CachedBundleNames() const {
  std::vector<std::string> names;
  for (const auto& [name, bundle] : m_bundlesCache) names.push_back(name);
  return names;
}

}  // namespace quill::resources
