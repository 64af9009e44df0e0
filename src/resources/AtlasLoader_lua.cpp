// AtlasLoader as scripts reach it: the instance, its list of atlas folders and AddAtlasPath.
#include "lua/Bind.h"
#include "resources/AtlasLoader.h"

namespace quill::resources {

QUILL_LUA_BINDINGS(AtlasLoader) {
  m.Class<AtlasLoader, engine::Behaviour>("AtlasLoader")
      .Doc("answers the engine's requests for sprite atlases from bundles in atlas folders")
      .StaticProperty("Instance", [] { return AtlasLoader::Instance(); })
      .Doc("the atlas loader")
      .Property("atlasPath", &AtlasLoader::atlasPath)
      .Doc("the bundle folders searched for an atlas (folder + \"/\" + tag), in order")
      .Method("AddAtlasPath", &AtlasLoader::AddAtlasPath)
      .Doc("adds a folder to atlasPath unless it is listed");
}

}  // namespace quill::resources
