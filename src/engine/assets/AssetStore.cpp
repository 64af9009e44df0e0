#include "engine/assets/AssetStore.h"

#include <algorithm>

namespace quill::engine {

AssetStore::~AssetStore() {
  // Newest first, so an atlas goes before the sprites it names.
  while (!assets_.empty()) assets_.pop_back();
}

void AssetStore::DestroyFromBundle(ObjectId bundle) {
  std::erase_if(assets_,
                [bundle](const std::unique_ptr<Asset>& a) { return a->bundle() == bundle; });
}

}  // namespace quill::engine

namespace quill::engine {

void AssetStore::Destroy(ObjectId asset) {
  std::erase_if(assets_, [asset](const std::unique_ptr<Asset>& a) { return a->Id() == asset; });
}

}  // namespace quill::engine
