#pragma once
// Answers the terrain height under a point for the scripts. Template field:
// {"Terrain": "path/below/this/object"} ("" for this object).

#include <string>

#include "engine/components/Terrain.h"
#include "engine/scene/Behaviour.h"

namespace quill::resources {

class SceneData : public engine::Behaviour {
  QUILL_COMPONENT(SceneData)

 public:
  engine::Handle<engine::Terrain> Terrain;

  // 0 without a terrain.
  float GetHeight(float x, float z) const;

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;

 private:
  std::string terrainPath_;
  bool hasTerrainPath_ = false;
};

}  // namespace quill::resources
