/*
 * Turns a zip archive in memory into a bundle registered with the current World, and decodes its
 * assets when they are first asked for. Loading by name maps the lower-cased name to record
 * indices, picks the first record of the wanted kind and passes its index to the record loader,
 * which keeps a handle per record. The decoder calls back into the same lookup for the textures,
 * sprites, models and controllers an asset refers to, so these share that cache. The World's list
 * owns the bundles; unloading takes one out of it and so ends its life.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleIndex.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/world/ModelAsset.h"

namespace quill::engine {
namespace {

// The World's loaded bundles; unloading one destroys it here.
struct LoadedBundles {
  // Held by pointer, so the raw addresses given to callers stay valid when the vector grows or
  // another bundle is erased.
  std::vector<std::unique_ptr<AssetBundle>> bundles;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The size, the presence of an index and its contents are checked before the bundle is built, and
// joining the list comes last. A BundleError or failed allocation on the way therefore releases
// the partial work and leaves nothing registered.
AssetBundle* AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, std::string_view source) {
  const std::string where(source);
  try {
    if (bytes.size() > kMaxArchiveBytes) throw BundleError("the file is larger than the limit");
    auto archive = std::make_unique<BundleArchive>(
        std::move(bytes), BundleArchive::Limits{kMaxEntries, kMaxEntryBytes});
    if (!archive->Has(BundleIndex::kEntryName))
      throw BundleError("it has no index \"" + std::string(BundleIndex::kEntryName) + "\"");
    // The index has its own cap of 8 MiB, below the 128 MiB allowed for an entry, and is parsed
    // before the archive it is checked against is moved into the bundle.
    auto index = std::make_unique<BundleIndex>(
        BundleIndex::Parse(archive->Read(BundleIndex::kEntryName, kMaxIndexBytes), *archive));
    AssetStore::Instance();  // older than the bundles, so it outlives them
    auto& loaded = World::Current().services().Get<LoadedBundles>();
    std::unique_ptr<AssetBundle> bundle(
        new AssetBundle(where, std::move(archive), std::move(index)));
    AssetBundle* raw = bundle.get();
    loaded.bundles.push_back(std::move(bundle));
    return raw;
  } catch (const BundleError& e) {
    LogError("Bundle \"" + where + "\" cannot be loaded: " + e.what());
  } catch (const std::bad_alloc&) {
    LogError("Bundle \"" + where + "\" cannot be loaded: out of memory");
  }
  return nullptr;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> all;
  auto* loaded = World::Current().services().Find<LoadedBundles>();
  if (!loaded) return all;
  for (const auto& b : loaded->bundles) all.push_back(b.get());
  return all;
}

// failed_ takes its size from index_ because the parameter has been moved from by then; this
// relies on index_ being declared before failed_.
AssetBundle::AssetBundle(std::string source, std::unique_ptr<BundleArchive> archive,
                         std::unique_ptr<BundleIndex> index)
    : source_(std::move(source)),
      archive_(std::move(archive)),
      index_(std::move(index)),
      failed_(index_->assets.size(), false) {
  // Names that differ only in case share a key: "Icon" at record 0 and "icon" at record 3 give
  // "icon" the list {0, 3}.
  for (std::size_t i = 0; i < index_->assets.size(); ++i)
    byName_[Lower(index_->assets[i].name)].push_back(i);
}

AssetBundle::~AssetBundle() = default;

const std::string& AssetBundle::name() const noexcept {
  return index_->name;
}

bool AssetBundle::Contains(std::string_view assetName) const {
  return byName_.count(Lower(assetName)) > 0;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const BundleAssetRecord& r : index_->assets) {
    // Records sharing a name yield it once, at the place of the first. The comparison is exact, so
    // spellings that differ in case are both listed.
    if (r.kind != AssetKind::kScene && std::find(names.begin(), names.end(), r.name) == names.end())
      names.push_back(r.name);
  }
  return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> names;
  for (const BundleAssetRecord& r : index_->assets) {
    if (r.kind == AssetKind::kScene) names.push_back(r.name);
  }
  return names;
}

Asset* AssetBundle::LoadAsset(std::string_view assetName, std::optional<AssetKind> kind) {
  auto found = byName_.find(Lower(assetName));
  if (found == byName_.end()) return nullptr;
  for (std::size_t i : found->second) {
    if (!kind || index_->assets[i].kind == *kind) return LoadRecord(i);
  }
  // Reached only when a kind was given: without one the loop returns at its first index, and a key
  // in byName_ has at least one. Both *kind and front() rely on this.
  LogWarning("Asset \"" + std::string(assetName) + "\" of bundle \"" + source_ + "\" is a " +
             std::string(AssetKindName(index_->assets[found->second.front()].kind)) + ", not a " +
             std::string(AssetKindName(*kind)));
  return nullptr;
}

std::vector<Asset*> AssetBundle::LoadAllAssets(std::optional<AssetKind> kind) {
  std::vector<Asset*> all;
  for (std::size_t i = 0; i < index_->assets.size(); ++i) {
    if (kind && index_->assets[i].kind != *kind) continue;
    if (Asset* a = LoadRecord(i)) all.push_back(a);
  }
  return all;
}

SceneAsset* AssetBundle::FindScene(std::string_view sceneName) {
  return LoadAsset<SceneAsset>(sceneName);
}

Asset* AssetBundle::LoadRecord(std::size_t i) {
  auto it = loaded_.find(i);
  if (it != loaded_.end()) {
    // After Unload(true) of another copy the handle may be gone; decode again then.
    if (Asset* a = it->second.Get()) return a;
    loaded_.erase(it);
  }
  if (failed_[i]) return nullptr;
  const BundleAssetRecord& record = index_->assets[i];
  try {
    Asset* asset = Decode(record);
    // Decoding can re-enter this method for other records and add to loaded_, so the entry is
    // stored only once the asset is complete.
    loaded_[i] = Handle<Asset>(asset);
    return asset;
  } catch (const BundleError& e) {
    failed_[i] = true;
    LogError("Asset \"" + record.name + "\" (" + std::string(AssetKindName(record.kind)) +
             ") of bundle \"" + source_ + "\" cannot be loaded: " + e.what());
  } catch (const std::bad_alloc&) {
    failed_[i] = true;
    LogError("Asset \"" + record.name + "\" of bundle \"" + source_ +
             "\" cannot be loaded: out of memory");
  }
  return nullptr;
}

// Built on first use and kept as long as the bundle. The callbacks capture a bare `this`, so no
// copy of them may be called after the bundle is gone.
const AssetDecoder::Sources& AssetBundle::Sources() {
  if (!sources_) {
    sources_ = std::make_unique<AssetDecoder::Sources>();
    sources_->bundle = Id();
    sources_->sourceName = source_;
    sources_->read = [this](const std::string& file) {
      return archive_->Read(file, kMaxEntryBytes);
    };
    sources_->texture = [this](const std::string& name) { return LoadAsset<Texture2D>(name); };
    sources_->sprite = [this](const std::string& name) { return LoadAsset<SpriteAsset>(name); };
    sources_->model = [this](const std::string& name) { return LoadAsset<ModelAsset>(name); };
    sources_->controller = [this](const std::string& name) {
      return LoadAsset<AnimatorControllerAsset>(name);
    };
  }
  return *sources_;
}

Asset* AssetBundle::Decode(const BundleAssetRecord& record) {
  return AssetDecoder::Decode(record, Sources());
}

// Assets are found by the bundle's id, so without the flag they are left in the store and only the
// bundle goes.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  ObjectId id = Id();
  World& world = World::Current();
  if (unloadAllLoadedObjects) {
    if (auto* store = world.services().Find<AssetStore>()) store->DestroyFromBundle(id);
  }
  auto* loaded = world.services().Find<LoadedBundles>();
  if (!loaded) return;
  // Moved out first: the bundle is destroyed after it has left the list.
  auto it = std::find_if(loaded->bundles.begin(), loaded->bundles.end(),
                         [this](const auto& b) { return b.get() == this; });
  if (it == loaded->bundles.end()) return;
  // `self` is destroyed on return and this object with it, so no member may be used after the
  // erase.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  loaded->bundles.erase(it);
}

}  // namespace quill::engine
