// The asset kinds and bundles as scripts hold them (what ResourceMgr and AudioManager hand
// out and take). They are engine objects the engine layer cannot bind itself, so their
// script face lives here, beside the manager that hands them out. An asset of a bundle
// unloaded with its objects reads as destroyed (IsNil is true).
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/RenderTexture.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioClip.h"
#include "lua/Bind.h"

namespace quill::resources {

// Asset is bound first and the other asset kinds name it as their base, so the name property is
// written once. Each Doc describes the class or member just before it in the chain, so a new
// member has to go in together with its own text.
QUILL_LUA_BINDINGS(Assets) {
  using namespace engine;
  // The lambda has no written return type and so returns by value: even if name() gives a
  // reference, the binding receives its own copy.
  m.Class<Asset>("Asset")
      .Doc("a loaded resource; reads as destroyed once its bundle is unloaded with its objects")
      .Property("name", [](Asset& a) { return a.name(); })
      .Doc("the asset's name in its bundle");
  m.Class<TextAsset, Asset>("TextAsset")
      .Doc("a text or binary file")
      .Property("text", [](TextAsset& t) { return t.text(); })
      .Doc("the file's content");
  // Both sizes have a getter and no setter, so this binding gives scripts no way to resize an
  // image.
  m.Class<Texture2D, Asset>("Texture2D")
      .Doc("a decoded image")
      .Property("width", [](Texture2D& t) { return t.width(); })
      .Doc("width in pixels")
      .Property("height", [](Texture2D& t) { return t.height(); })
      .Doc("height in pixels");
  // The script name is Sprite, not the C++ name. Nothing is added to what Asset binds; border and
  // pivot are described in the text but have no property here.
  m.Class<SpriteAsset, Asset>("Sprite").Doc("a rectangle of a texture with border and pivot");
  // AtlasLoader asks for an atlas by using its tag as the asset name too, so for atlases loaded
  // that way the tag is also the last part of the bundle path.
  m.Class<SpriteAtlas, Asset>("SpriteAtlas")
      .Doc("sprites gathered under a tag")
      .Property("tag", [](SpriteAtlas& a) { return a.tag(); })
      .Doc("the atlas's tag")
      .Property("spriteCount", [](SpriteAtlas& a) { return a.spriteCount(); })
      .Doc("how many sprites it holds")
      .Method("GetSprite", [](SpriteAtlas& a, const std::string& n) { return a.GetSprite(n); })
      .Doc("the sprite of that name, or nil");
  // Its base here is Asset and not Texture2D, which is why width and height are bound again.
  m.Class<RenderTexture, Asset>("RenderTexture")
      .Doc("an off-screen target's description")
      .Property("width", [](RenderTexture& t) { return t.width(); })
      .Doc("width in pixels")
      .Property("height", [](RenderTexture& t) { return t.height(); })
      .Doc("height in pixels");
  m.Class<AudioClip, Asset>("AudioClip")
      .Doc("a decoded sound")
      .Property("length", [](AudioClip& c) { return c.length(); })
      .Doc("length in seconds");
  // Scripts see this type as GameObjectTemplate. It has no members of its own here and serves as a
  // value to hold and pass on.
  m.Class<TemplateAsset, Asset>("GameObjectTemplate")
      .Doc("the template of a scene object (ResourceMgr.LoadSceneObject copies it)");
  m.Class<SceneAsset, Asset>("SceneAsset").Doc("a scene's root templates");
  // If bundle a needs b and b needs c, GetDirectDependencies("a") gives just b, while
  // GetAllDependencies("a") gives c and then b. Inside the two lambdas m is the manifest, hiding
  // the binding's own m.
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
  // A bundle is not bound as an Asset, so it inherits nothing and needs its own name property.
  // Loading and unloading bundles are not offered on this object.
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

}  // namespace quill::resources
