#pragma once
// The World's owner of loaded assets. Bundles and the built-in resources add what they
// load; an asset lives until its bundle is unloaded with its objects, or the World ends.

#include <memory>
#include <utility>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine {

class AssetStore : public Singletion<AssetStore> {
 public:
  ~AssetStore();

  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = made.get();
    assets_.push_back(std::move(made));
    return raw;
  }
  // Every asset that came from the bundle.
  void DestroyFromBundle(ObjectId bundle);
  // One asset (a manifest replaced by a newer one).
  void Destroy(ObjectId asset);
  std::size_t size() const noexcept { return assets_.size(); }

 private:
  std::vector<std::unique_ptr<Asset>> assets_;
};

}  // namespace quill::engine
