#pragma once
// A loaded resource: a text, texture, sprite, atlas, render texture, audio clip, template,
// scene, model or animator controller, from a bundle or from the package's built-in resources.
// Assets are engine objects owned by the World's AssetStore; code outside the engine keeps
// Handle<T>, so an asset destroyed with its bundle (AssetBundle::Unload(true)) reads as gone.

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Object.h"

namespace quill::engine {

enum class AssetKind {
  kText,
  kTexture,
  kSprite,
  kSpriteAtlas,
  kRenderTexture,
  kAudioClip,
  kTemplate,
  kScene,
  kManifest,
  kModel,
  kAnimatorController,
};

// The type names bundles and scripts use: "TextAsset", "Texture2D", "Sprite",
// "SpriteAtlas", "RenderTexture", "AudioClip", "GameObject", "Scene", "AssetBundleManifest",
// "Model", "AnimatorController".
std::string_view AssetKindName(AssetKind kind);
// False for an unknown name.
bool AssetKindFromName(std::string_view name, AssetKind& kind);

class Asset : public Object {
 public:
  Asset(std::string name, ObjectId bundle) : name_(std::move(name)), bundle_(bundle) {}

  const std::string& name() const noexcept { return name_; }
  virtual AssetKind kind() const noexcept = 0;
  // The bundle it came from; kNoObject for a built-in resource.
  ObjectId bundle() const noexcept { return bundle_; }

 private:
  std::string name_;
  ObjectId bundle_;
};

// Typed loads ask for a T; Asset itself matches every kind.
template <class T>
bool AssetIs(const Asset& asset) {
  if constexpr (std::is_same_v<T, Asset>) {
    return true;
  } else {
    return asset.kind() == T::kKind;
  }
}

template <class T>
T* AssetAs(Asset* asset) {
  return asset && AssetIs<T>(*asset) ? static_cast<T*>(asset) : nullptr;
}

}  // namespace quill::engine
