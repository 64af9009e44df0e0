// AssetBundle, a loaded resource bundle.
#include "engine/assets/AssetBundle.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::AssetBundle;
  // No base is named, so a bundle is not an Asset to scripts and has to bind its own name
  // property. Scene names are listed apart from asset names, so a script that wants everything in
  // the bundle must ask for both lists.
  m.Class<AssetBundle>("AssetBundle")
      .Doc("a loaded resource bundle")
      .Property("name", [](AssetBundle& b) { return b.name(); })
      .Doc("the bundle's name")
      .Method("Contains", [](AssetBundle& b, const std::string& n) { return b.Contains(n); })
      .Doc("whether it holds an asset of that name")
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Doc("the names of its assets (scenes aside)")
      .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
      .Doc("the names of its scenes")
      .Method("LoadAsset", [](AssetBundle& b, const std::string& n) { return b.LoadAsset(n); })
      .Doc("the asset of that name, or nil");
}

}  // namespace quill::lua
