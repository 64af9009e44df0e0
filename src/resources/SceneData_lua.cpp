// SceneData as scripts reach it: the terrain height under a point, and its Terrain.
#include "lua/Bind.h"
#include "resources/SceneData.h"

namespace quill {

QUILL_LUA_BINDINGS(SceneData) {
  m.Class<engine::Terrain, engine::Component>("Terrain");
  m.Class<SceneData, engine::Behaviour>("SceneData")
      .Property(
          "Terrain", [](SceneData& s) { return s.Terrain.Get(); },
          [](SceneData& s, engine::Terrain* t) { s.Terrain = t; })
      .Method("GetHeight", &SceneData::GetHeight);
}

}  // namespace quill
