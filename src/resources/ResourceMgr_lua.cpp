// ResourceMgr as scripts reach it: every public member except the typed loads of host code.
#include "lua/Bind.h"
#include "resources/ResourceMgr.h"

namespace quill {

QUILL_LUA_BINDINGS(ResourceMgr) {
  m.Class<ResourceMgr>("ResourceMgr")
      .StaticProperty("Instance", [] { return &ResourceMgr::Instance(); })
      .StaticProperty("DataPath", [] { return ResourceMgr::DataPath(); })
      .Property(
          "ABManifest", [](ResourceMgr& r) { return r.ABManifest.Get(); },
          [](ResourceMgr& r, engine::AssetBundleManifest* m) { r.ABManifest = m; })
      .Method("ReInit", &ResourceMgr::ReInit)
      .Method("LoadABManifest", &ResourceMgr::LoadABManifest)
      .Method("AddWhiteBundle", &ResourceMgr::AddWhiteBundle)
      .Method("HasWhiteBundle", &ResourceMgr::HasWhiteBundle)
      .Method("RemoveWhiteBundle", &ResourceMgr::RemoveWhiteBundle)
      .Method("UnloadBundleCache", &ResourceMgr::UnloadBundleCache)
      .Method("UnloadBundle", &ResourceMgr::UnloadBundle)
      .Method("LoadSceneObject", &ResourceMgr::LoadSceneObject)
      .Method("LoadUObject", &ResourceMgr::LoadUObject)
      .Method("LoadScene", &ResourceMgr::LoadScene)
      .Method("LoadText", &ResourceMgr::LoadText)
      .Method("SaveTextFile", &ResourceMgr::SaveTextFile)
      .Method("LoadTexture", &ResourceMgr::LoadTexture)
      .Method("LoadSprite", &ResourceMgr::LoadSprite)
      .Method("LoadSpriteAtlas", &ResourceMgr::LoadSpriteAtlas)
      .Method("LoadRenderTexture", &ResourceMgr::LoadRenderTexture)
      .Method("LoadAllSprites", &ResourceMgr::LoadAllSprites)
      .Method("LoadResourceBundle", &ResourceMgr::LoadResourceBundle);
}

}  // namespace quill
