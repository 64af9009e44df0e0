#pragma once
// Baked lighting for scenes that come from bundles, which lose it on the way: the root of
// such a scene carries which lightmaps it uses and which part of which lightmap each of
// its renderers reads, recorded when the scene is built (SaveData), and puts them back
// into the engine when its objects are created (SetUp, from Awake). The scene created
// last wins: its list replaces the engine's.
//
// Template fields (what SaveData writes):
//   {"lightmapsMode": 0,
//    "lightmapCache": [{"bundle": "scenes/lit", "asset": "Lightmap-0"}, ...],
//    "rendererInfo": [{"renderer": "path/below/root", "lightmapIndex": 0,
//                      "lightmapOffsetScale": [sx, sy, ox, oy]}, ...],
//    "terrain": "path", "terrainRendererInfo": {"lightmapIndex": 1,
//                                               "lightmapOffsetScale": [...]}}
// Paths are relative to the component's object ("" is the object itself); a renderer
// that is gone by then is skipped.

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Texture2D.h"
#include "engine/components/LightmapSettings.h"
#include "engine/components/Terrain.h"
#include "engine/scene/Behaviour.h"
#include "engine/world/MeshRenderer.h"

namespace quill::resources {

class SceneLightmapData : public engine::Behaviour {
  QUILL_COMPONENT(SceneLightmapData)

 public:
  struct RendererInfo {
    engine::Handle<engine::MeshRenderer> renderer;
    int lightmapIndex = -1;
    std::array<float, 4> lightmapOffsetScale{1, 1, 0, 0};
  };

  std::vector<RendererInfo> m_RendererInfo;
  std::vector<engine::Handle<engine::Texture2D>> lightmapCache;
  std::vector<engine::LightmapData> lightmapData;
  engine::LightmapsMode lightmapsMode = engine::LightmapsMode::kNonDirectional;
  engine::Handle<engine::Terrain> terrain;
  RendererInfo terrainRendererInfo;

  void SetUp();
  void LoadLightmap();
  void SaveData();
  void SaveLightmap();

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  // "terrain": the path of the terrain object, resolved once.
  std::vector<std::string> ExtraFieldNames() const override { return {"terrain"}; }
  nlohmann::json WriteFields() const override;

 private:
  void ResolveFields();

  // What the template named, resolved when the scene's objects exist.
  nlohmann::json pendingFields_;
};

}  // namespace quill::resources
