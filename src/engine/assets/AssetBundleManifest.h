#pragma once
// The manifest of a set of bundles: each bundle's direct dependencies and the bundles that
// have variants ("base.variant" names). It is the asset "AssetBundleManifest" of the
// manifest bundle, a file named after the folder the bundles were built into.
//
// The manifest's JSON (entry "manifest.json" of that bundle):
//   { "bundles": { "ui/common": { "dependencies": ["base/fonts"] }, ... },
//     "variants": ["ui/lobby.hd", "ui/lobby.sd"] }

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace quill::engine {

class AssetBundleManifest final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kManifest;
  static constexpr std::string_view kAssetName = "AssetBundleManifest";

  struct Data {
    std::map<std::string, std::vector<std::string>, std::less<>> dependencies;
    std::vector<std::string> variants;
  };

  AssetBundleManifest(std::string name, ObjectId bundle, Data data)
      : Asset(std::move(name), bundle), data_(std::move(data)) {}
  AssetKind kind() const noexcept override { return kKind; }

  // Throws std::runtime_error naming the fault.
  static Data Parse(std::string_view json);

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const { return data_.variants; }
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Every bundle the named one needs, directly or not, each once, dependencies of a
  // dependency before it. A cycle is cut where it closes (the bundle itself is never in
  // its own list) and reported through cycle when given.
  std::vector<std::string> GetAllDependencies(std::string_view bundle,
                                              std::vector<std::string>* cycle = nullptr) const;

 private:
  Data data_;
};

}  // namespace quill::engine
