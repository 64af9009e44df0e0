// The base of the asset kinds scripts hold (what ResourceMgr and AudioManager hand out
// and take). An asset of a bundle unloaded with its objects reads as destroyed (IsNil).
#include "engine/assets/Asset.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  m.Class<Asset>("Asset")
      .Doc("a loaded resource; reads as destroyed once its bundle is unloaded with its objects")
      .Property("name", [](Asset& a) { return a.name(); })
      .Doc("the asset's name in its bundle");
}

}  // namespace quill::lua
