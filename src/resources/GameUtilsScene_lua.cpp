// The scene calls of GameUtils: LoadScene, UnLoadScene and GetSceneName.
#include "lua/Bind.h"
#include "resources/GameUtilsScene.h"

namespace quill::resources {

// Registers the functions as statics under the script name GameUtils, not the C++ struct's name,
// so scripts call them without an instance. Doc describes the entry registered just before it, so
// the two move together.
QUILL_LUA_BINDINGS(GameUtilsScene) {
  m.StaticClass("GameUtils")
      .Function("LoadScene", &GameUtilsScene::LoadScene)
      .Doc(
          "opens the named scene (from a loaded bundle or built in) in place of the current "
          "one, at the end of this frame")
      .Function("UnLoadScene", &GameUtilsScene::UnLoadScene)
      .Doc("unloads the named scene at the end of this frame, without waiting")
      .Function("GetSceneName", &GameUtilsScene::GetSceneName)
      .Doc("the name of the active scene");
}

}  // namespace quill::resources
