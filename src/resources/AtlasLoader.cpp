#include "resources/AtlasLoader.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "resources/ResourceMgr.h"

namespace quill::resources {

QUILL_REGISTER_COMPONENT(AtlasLoader);

void AtlasLoader::AddAtlasPath(const std::string& path) {
  if (std::find(atlasPath.begin(), atlasPath.end(), path) == atlasPath.end())
    atlasPath.push_back(path);
}

void AtlasLoader::Awake() {
  // Its folders and its answer to the engine hold for the whole client, not one scene.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

void AtlasLoader::OnEnable() {
  handlerId_ = engine::SpriteAtlasManager::Instance().AddAtlasRequestedHandler(
      [this](const std::string& tag, const engine::SpriteAtlasManager::Callback& callback) {
        RequestAtlas(tag, callback);
      });
}

void AtlasLoader::OnDisable() {
  if (auto* manager = engine::SpriteAtlasManager::InstanceIfMade())
    manager->RemoveAtlasRequestedHandler(handlerId_);
  handlerId_ = 0;
}

void AtlasLoader::RequestAtlas(const std::string& tag,
                               const engine::SpriteAtlasManager::Callback& callback) {
  // A copy: loading may run scripts that change the list.
  const std::vector<std::string> folders = atlasPath;
  for (const std::string& folder : folders) {
    if (engine::SpriteAtlas* atlas =
            ResourceMgr::Instance().LoadSpriteAtlas(folder + "/" + tag, tag)) {
      callback(atlas);
      return;
    }
  }
}

}  // namespace quill::resources
