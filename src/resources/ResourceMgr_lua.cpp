// ResourceMgr as scripts reach it: every public member except the typed loads of host code.
#include "lua/Bind.h"
#include "resources/ResourceMgr.h"

// A World service: made before any script runs and destroyed after every Lua state.
QUILL_LUA_OUTLIVES_STATES(quill::resources::ResourceMgr);

namespace quill::resources {

// Scripts reach the one manager through Instance and share its cache, white list and manifest with
// host code, because the methods are bound straight to the C++ members. A bundle unloaded by a
// script is therefore gone from the cache for C++ callers as well. DataPath is static and worked
// out anew at each read. The variant list is not bound, so its order can only be set from C++, and
// the same goes for CachedBundleNames.
QUILL_LUA_BINDINGS(ResourceMgr) {
  // ABManifest goes through a handle: the getter gives null once the manifest is destroyed, and
  // the setter only repoints the handle, whereas LoadABManifest also destroys the manifest it
  // replaces. Names follow different rules by method. The white list calls and UnloadBundle need
  // the full cache key with ExtName, LoadResourceBundle appends ExtName but keeps the letter case,
  // and the loads that take an asset name lower-case the bundle name too. Among those,
  // LoadSceneObject makes a new scene object on each call.
  m.Class<ResourceMgr>("ResourceMgr")
      .Doc(
          "loads resource bundles from the data folder, their dependencies first, with the "
          "package's built-in resources as fallback")
      .StaticProperty("Instance", [] { return &ResourceMgr::Instance(); })
      .Doc("the resource manager")
      .StaticProperty("DataPath", [] { return ResourceMgr::DataPath(); })
      .Doc("the resource data folder: persistent data + \"/Downloads/StreamingAssets/\"")
      .Property(
          "ABManifest", [](ResourceMgr& r) { return r.ABManifest.Get(); },
          [](ResourceMgr& r, engine::AssetBundleManifest* m) { r.ABManifest = m; })
      .Doc("the bundle manifest, or nil until it is loaded")
      .Method("ReInit", &ResourceMgr::ReInit)
      .Doc("reads the bundle manifest again (after a hot update replaced it)")
      .Method("LoadABManifest", &ResourceMgr::LoadABManifest)
      .Doc("reads the manifest bundle \"StreamingAssets\" if the data folder has it")
      .Method("AddWhiteBundle", &ResourceMgr::AddWhiteBundle)
      .Doc("keeps a bundle through UnloadBundleCache(false)")
      .Method("HasWhiteBundle", &ResourceMgr::HasWhiteBundle)
      .Doc("whether the bundle is on the white list")
      .Method("RemoveWhiteBundle", &ResourceMgr::RemoveWhiteBundle)
      .Doc("takes a bundle off the white list")
      .Method("UnloadBundleCache", &ResourceMgr::UnloadBundleCache)
      .Doc(
          "unloads every cached bundle not on the white list (with true: every one), "
          "keeping what was loaded from them")
      .Method("UnloadBundle", &ResourceMgr::UnloadBundle)
      .Doc("unloads a cached bundle; with true what was loaded from it is destroyed too")
      .Method("LoadSceneObject", &ResourceMgr::LoadSceneObject)
      .Doc("a new scene object copied from the template (bundle, asset name), or nil")
      .Method("LoadUObject", &ResourceMgr::LoadUObject)
      .Doc("the asset (bundle, asset name) of any kind, or nil")
      .Method("LoadScene", &ResourceMgr::LoadScene)
      .Doc(
          "loads a scene bundle so that GameUtils.LoadScene can open its scenes (nil); "
          "without the bundle, the built-in resource of that path")
      .Method("LoadText", &ResourceMgr::LoadText)
      .Doc("the text file DataPath + path + extension, else the built-in text, else nil")
      .Method("SaveTextFile", &ResourceMgr::SaveTextFile)
      .Doc("does nothing (kept for scripts that call it)")
      .Method("LoadTexture", &ResourceMgr::LoadTexture)
      .Doc("a Texture2D (bundle, asset name), or nil")
      .Method("LoadSprite", &ResourceMgr::LoadSprite)
      .Doc("a Sprite (bundle, asset name), or nil")
      .Method("LoadSpriteAtlas", &ResourceMgr::LoadSpriteAtlas)
      .Doc("a SpriteAtlas (bundle, asset name), or nil")
      .Method("LoadRenderTexture", &ResourceMgr::LoadRenderTexture)
      .Doc("a RenderTexture (bundle, asset name), or nil")
      .Method("LoadAllSprites", &ResourceMgr::LoadAllSprites)
      .Doc(
          "every Sprite of the bundle (without one: the built-in ones under the path, less "
          "the first)")
      .Method("LoadResourceBundle", &ResourceMgr::LoadResourceBundle)
      .Doc("the bundle of that exact name, loaded with its dependencies and cached, or nil");
}

}  // namespace quill::resources
