// The scene calls of GameUtils: LoadScene, UnLoadScene and GetSceneName.
#include "lua/Bind.h"
#include "resources/GameUtilsScene.h"

namespace quill {

QUILL_LUA_BINDINGS(GameUtilsScene) {
  m.StaticClass("GameUtils")
      .Function("LoadScene", &GameUtilsScene::LoadScene)
      .Function("UnLoadScene", &GameUtilsScene::UnLoadScene)
      .Function("GetSceneName", &GameUtilsScene::GetSceneName);
}

}  // namespace quill
