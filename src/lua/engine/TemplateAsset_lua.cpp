// GameObjectTemplate (TemplateAsset), the template of a scene object.
#include "engine/assets/TemplateAsset.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::TemplateAsset;
  m.Class<TemplateAsset, Asset>("GameObjectTemplate")
      .Doc("the template of a scene object (ResourceMgr.LoadSceneObject copies it)");
}

}  // namespace quill::lua
