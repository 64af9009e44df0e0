#pragma once
// Answers the engine's requests for sprite atlases that are not loaded yet: for a tag it
// tries the bundle folder + "/" + tag of each folder in atlasPath, in order, and hands the
// first atlas found (the asset named by the tag) to the engine.

#include <string>
#include <vector>

#include "engine/assets/SpriteAtlasManager.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"

namespace quill::resources {

class AtlasLoader : public engine::Behaviour, public engine::ComponentSingletion<AtlasLoader> {
  QUILL_COMPONENT(AtlasLoader)

 public:
  std::vector<std::string> atlasPath;

  void AddAtlasPath(const std::string& path);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RequestAtlas(const std::string& tag, const engine::SpriteAtlasManager::Callback& callback);

  int handlerId_ = 0;
};

}  // namespace quill::resources
