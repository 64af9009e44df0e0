// Terrain, a height-map terrain of a scene (SceneData answers its heights).
#include "engine/components/Terrain.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  m.Class<engine::Terrain, engine::Component>("Terrain").Doc("a height-map terrain of a scene");
}

}  // namespace quill::lua
