// SceneAsset, a scene's root templates.
#include "engine/assets/SceneAsset.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::SceneAsset;
  m.Class<SceneAsset, Asset>("SceneAsset").Doc("a scene's root templates");
}

}  // namespace quill::lua
