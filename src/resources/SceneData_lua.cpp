// SceneData as scripts reach it: the terrain height under a point, and its Terrain.
#include "lua/Bind.h"
#include "resources/SceneData.h"

namespace quill::resources {

QUILL_LUA_BINDINGS(SceneData) {
  m.Class<engine::Terrain, engine::Component>("Terrain").Doc("a height-map terrain of a scene");
  m.Class<SceneData, engine::Behaviour>("SceneData")
      .Doc("answers the terrain height under a point of the scene")
      .Property(
          "Terrain", [](SceneData& s) { return s.Terrain.Get(); },
          [](SceneData& s, engine::Terrain* t) { s.Terrain = t; })
      .Doc("the scene's terrain, or nil")
      .Method("GetHeight", &SceneData::GetHeight)
      .Doc("the terrain's height at world x, z from its own origin (0 without a terrain)");
}

}  // namespace quill::resources
