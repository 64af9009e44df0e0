// The asset kinds and bundles as scripts hold them (what ResourceMgr and AudioManager hand
// out and take). They are engine objects the engine layer cannot bind itself, so their
// script face lives here, beside the manager that hands them out. An asset of a bundle
// unloaded with its objects reads as destroyed (IsNil is true).
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/RenderTexture.h"
#include "engine/SceneAsset.h"
#include "engine/SpriteAsset.h"
#include "engine/SpriteAtlas.h"
#include "engine/TemplateAsset.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "lua/Bind.h"

namespace quill {

QUILL_LUA_BINDINGS(Assets) {
  using namespace engine;
  m.Class<Asset>("Asset").Property("name", [](Asset& a) { return a.name(); });
  m.Class<TextAsset, Asset>("TextAsset").Property("text", [](TextAsset& t) { return t.text(); });
  m.Class<Texture2D, Asset>("Texture2D")
      .Property("width", [](Texture2D& t) { return t.width(); })
      .Property("height", [](Texture2D& t) { return t.height(); });
  m.Class<SpriteAsset, Asset>("Sprite");
  m.Class<SpriteAtlas, Asset>("SpriteAtlas")
      .Property("tag", [](SpriteAtlas& a) { return a.tag(); })
      .Property("spriteCount", [](SpriteAtlas& a) { return a.spriteCount(); })
      .Method("GetSprite", [](SpriteAtlas& a, const std::string& n) { return a.GetSprite(n); });
  m.Class<RenderTexture, Asset>("RenderTexture")
      .Property("width", [](RenderTexture& t) { return t.width(); })
      .Property("height", [](RenderTexture& t) { return t.height(); });
  m.Class<AudioClip, Asset>("AudioClip").Property("length", [](AudioClip& c) {
    return c.length();
  });
  m.Class<TemplateAsset, Asset>("GameObjectTemplate");
  m.Class<SceneAsset, Asset>("SceneAsset");
  m.Class<AssetBundleManifest, Asset>("AssetBundleManifest")
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant)
      .Method("GetAllDependencies",
              [](AssetBundleManifest& m, const std::string& b) { return m.GetAllDependencies(b); })
      .Method("GetDirectDependencies", [](AssetBundleManifest& m, const std::string& b) {
        return m.GetDirectDependencies(b);
      });
  m.Class<AssetBundle>("AssetBundle")
      .Property("name", [](AssetBundle& b) { return b.name(); })
      .Method("Contains", [](AssetBundle& b, const std::string& n) { return b.Contains(n); })
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
      .Method("LoadAsset", [](AssetBundle& b, const std::string& n) { return b.LoadAsset(n); });
}

}  // namespace quill
