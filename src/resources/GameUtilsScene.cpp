/*
 * Forwards the scripts' scene calls to the SceneManager singleton and holds no state of its own;
 * whatever UnloadSceneAsync returns is dropped, so callers cannot wait on it.
 */
#include "resources/GameUtilsScene.h"

#include "engine/scene/SceneManager.h"

namespace quill::resources {

void GameUtilsScene::LoadScene(const std::string& sceneName) {
  engine::SceneManager::Instance().LoadScene(sceneName, engine::LoadSceneMode::kSingle);
}

void GameUtilsScene::UnLoadScene(const std::string& sceneName) {
  engine::SceneManager::Instance().UnloadSceneAsync(sceneName);
}

std::string GameUtilsScene::GetSceneName() {
  return engine::SceneManager::Instance().activeSceneName();
}

}  // namespace quill::resources
