#pragma once
// Scenes by name. The World starts with one scene whose name the runner gives (the app's
// first scene, built from the package); every root object made outside a scene load
// belongs to the active scene. Opening a scene copies its root templates into the World:
// in place of every loaded scene (Single), or beside them (Additive). Replacing scenes
// destroys every root object of the old scenes except those marked with
// DontDestroyOnLoad. Scenes are found in the loaded bundles (AssetBundle::FindScene),
// then among the built-in resources ("<name>" or "Scenes/<name>").
//
// LoadScene and UnloadSceneAsync act at the end of the current frame, as the engine's
// scene loads complete in the next frame: the caller (often a component of the old scene)
// finishes its step first, and the old scene's objects are gone before the new ones wake.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"
#include "engine/templates/Template.h"

namespace quill::engine {

class SceneAsset;

enum class LoadSceneMode { kSingle, kAdditive };

class SceneManager : public Singletion<SceneManager> {
 public:
  SceneManager();
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The name of the scene objects belong to when no scene load made them.
  void SetFirstSceneName(std::string name);

  // False, with an error line, when no loaded bundle or built-in resource has the scene.
  bool LoadScene(std::string_view sceneName, LoadSceneMode mode = LoadSceneMode::kSingle);
  // Opens a scene asset now (the runner's first scene, tests).
  void OpenScene(const SceneAsset& scene, LoadSceneMode mode);
  // Runs the loads and unloads asked for in this frame (the end-of-frame hook does).
  void RunPending();
  // Destroys the named scene's root objects at the end of the frame. The last loaded scene
  // cannot be unloaded (a warning); an unknown name is a warning too.
  bool UnloadSceneAsync(std::string_view sceneName);

  const std::string& activeSceneName() const noexcept { return active_; }
  std::vector<std::string> loadedSceneNames() const { return loaded_; }
  // The scene the root object belongs to ("DontDestroyOnLoad" for survivors).
  std::string SceneOf(const GameObject& root) const;

  // The root of object's tree survives scene replacement.
  static void DontDestroyOnLoad(GameObject* object);
  bool SurvivesSceneChange(const GameObject& object) const;

 private:
  struct Pending {
    bool load = true;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::kSingle;
    std::vector<std::shared_ptr<const Template>> roots;
  };

  void Open(const std::string& name, const std::vector<std::shared_ptr<const Template>>& roots,
            LoadSceneMode mode);
  void DestroyScene(const std::string& name);
  SceneAsset* Find(std::string_view sceneName) const;

  std::string active_;
  std::vector<std::string> loaded_;
  // Roots made by scene loads, by object id; other roots belong to the active scene.
  std::map<ObjectId, std::string> sceneOfRoot_;
  std::map<ObjectId, bool> survivors_;
  std::vector<Pending> pending_;
  std::uint64_t hook_ = 0;
};

}  // namespace quill::engine
