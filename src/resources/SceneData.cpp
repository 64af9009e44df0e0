/*
 * Finds a terrain by a path from the template and samples its height. ReadFields only records the
 * path and Awake looks it up, so ReadFields has to run first for the path to count.
 */
#include "resources/SceneData.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace quill::resources {

QUILL_REGISTER_COMPONENT(SceneData);

float SceneData::GetHeight(float x, float z) const {
  const engine::Terrain* terrain = Terrain.Get();
  return terrain ? terrain->SampleHeight({x, 0, z}) : 0.0f;
}

void SceneData::Awake() {
  // Without the field, a Terrain assigned from elsewhere is left alone; an empty path is a real
  // value.
  if (!hasTerrainPath_) return;
  engine::GameObject* holder = gameObject();
  if (!terrainPath_.empty()) {
    engine::Transform* found = holder->transform()->Find(terrainPath_);
    holder = found ? found->gameObject() : nullptr;
  }
  Terrain = holder ? holder->GetComponent<engine::Terrain>() : nullptr;
}

void SceneData::ReadFields(const nlohmann::json& fields) {
  if (auto it = fields.find("Terrain"); it != fields.end() && it->is_string()) {
    terrainPath_ = it->get<std::string>();
    hasTerrainPath_ = true;
  }
}

}  // namespace quill::resources
