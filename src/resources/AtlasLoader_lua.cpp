// AtlasLoader as scripts reach it: the instance, its list of atlas folders and AddAtlasPath.
#include "lua/Bind.h"
#include "resources/AtlasLoader.h"

namespace quill {

QUILL_LUA_BINDINGS(AtlasLoader) {
  m.Class<AtlasLoader, engine::Behaviour>("AtlasLoader")
      .StaticProperty("Instance", [] { return AtlasLoader::Instance(); })
      .Property("atlasPath", &AtlasLoader::atlasPath)
      .Method("AddAtlasPath", &AtlasLoader::AddAtlasPath);
}

}  // namespace quill
