// AssetBundleManifest, every bundle's dependencies and the bundles with variants.
#include "engine/assets/AssetBundleManifest.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::AssetBundleManifest;
  // Naming Asset as the base gives manifests the name property bound there, once BindAll has
  // resolved inheritance. Inside the two dependency lambdas m is the manifest, hiding the module m
  // that this chain starts from; both take the bundle's name as a single string.
  m.Class<AssetBundleManifest, Asset>("AssetBundleManifest")
      .Doc("every bundle's dependencies and the bundles with variants")
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Doc("every bundle's name")
      .Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant)
      .Doc("the bundles named base.variant")
      .Method("GetAllDependencies",
              [](AssetBundleManifest& m, const std::string& b) { return m.GetAllDependencies(b); })
      .Doc("every bundle the named one needs, directly or not, dependencies first")
      .Method(
          "GetDirectDependencies",
          [](AssetBundleManifest& m, const std::string& b) { return m.GetDirectDependencies(b); })
      .Doc("the bundles the named one needs directly");
}

}  // namespace quill::lua
