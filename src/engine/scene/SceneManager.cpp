/*
 * Keeps the names of the loaded scenes and decides which scene a root object belongs to. LoadScene
 * and UnloadSceneAsync check the name and queue a request; the end-of-frame hook calls RunPending,
 * which works through the queue in order. Ownership goes by root id: a survivor mark comes first,
 * then the entry made by Open, and a root with neither counts as the active scene's. The
 * constructor needs a current World, whose loop holds the hook.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneAsset.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/templates/Instantiate.h"

namespace quill::engine {
namespace {

constexpr const char* kSurvivorScene = "DontDestroyOnLoad";

// Both ends are passed, so names of different lengths are unequal. The casts are needed because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

GameObject* RootOf(GameObject* object) {
  while (object && object->parent()) object = object->parent();
  return object;
}

}  // namespace

SceneManager::SceneManager() : active_("Main"), loaded_{"Main"} {
  hook_ = World::Current().loop().AddHook(FramePhase::EndOfFrame, "SceneManager",
                                          [this] { RunPending(); });
}

SceneManager::~SceneManager() {
  // The hook captures this, so it must not outlive the manager.
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
}

void SceneManager::SetFirstSceneName(std::string name) {
  if (loaded_.size() == 1 && loaded_.front() == active_) loaded_.front() = name;
  active_ = std::move(name);
}

SceneAsset* SceneManager::Find(std::string_view sceneName) const {
  for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles()) {
    for (const std::string& scene : bundle->GetAllScenePaths()) {
      if (SameName(scene, sceneName)) return bundle->FindScene(scene);
    }
  }
  Resources& builtin = Resources::Instance();
  if (SceneAsset* s = builtin.Load<SceneAsset>(sceneName)) return s;
  return builtin.Load<SceneAsset>("Scenes/" + std::string(sceneName));
}

bool SceneManager::LoadScene(std::string_view sceneName, LoadSceneMode mode) {
  SceneAsset* scene = Find(sceneName);
  if (!scene) {
    LogError("Scene \"" + std::string(sceneName) +
             "\" cannot be loaded: no loaded bundle or built-in resource holds it");
    return false;
  }
  // The entry shares ownership of the root templates, so they stay alive until the end of the
  // frame whatever happens to the asset.
  pending_.push_back({true, scene->name(), mode, scene->roots()});
  return true;
}

void SceneManager::OpenScene(const SceneAsset& scene, LoadSceneMode mode) {
  Open(scene.name(), scene.roots(), mode);
}

bool SceneManager::UnloadSceneAsync(std::string_view sceneName) {
  auto it = std::find_if(loaded_.begin(), loaded_.end(),
                         [&](const std::string& s) { return SameName(s, sceneName); });
  if (it == loaded_.end()) {
    LogWarning("Scene \"" + std::string(sceneName) + "\" cannot be unloaded: it is not loaded");
    return false;
  }
  // Queues the spelling held in loaded_, because RunPending compares names exactly.
  pending_.push_back({false, *it, LoadSceneMode::kSingle, {}});
  return true;
}

void SceneManager::RunPending() {
  std::vector<Pending> work;
  // Requests made while this batch runs land in the emptied list and wait for the next call,
  // instead of growing the vector being walked.
  work.swap(pending_);
  for (const Pending& p : work) {
    if (p.load) {
      // The count is checked when the request runs: with two scenes loaded and both asked to
      // unload, the first goes and the second stays with a warning.
      Open(p.name, p.roots, p.mode);
    } else if (loaded_.size() <= 1) {
      LogWarning("Scene \"" + p.name + "\" is not unloaded: it is the last loaded scene");
    } else if (std::find(loaded_.begin(), loaded_.end(), p.name) != loaded_.end()) {
      DestroyScene(p.name);
      std::erase(loaded_, p.name);
      if (active_ == p.name) active_ = loaded_.front();
    }
  }
}

void SceneManager::Open(const std::string& name,
                        const std::vector<std::shared_ptr<const Template>>& roots,
                        LoadSceneMode mode) {
  if (mode == LoadSceneMode::kSingle) {
    for (const std::string& old : std::vector<std::string>(loaded_)) DestroyScene(old);
    loaded_.clear();
    // Set after the old scenes are destroyed: roots without an entry count as the active scene's,
    // and under the new name DestroyScene would have passed them over.
    active_ = name;
  }
  // Adding a loaded scene again makes a second set of roots under the same name, which is listed
  // once and unloaded as one.
  if (std::find(loaded_.begin(), loaded_.end(), name) == loaded_.end()) loaded_.push_back(name);
  for (const auto& root : roots) {
    GameObject* made = Instantiate(*root);
    if (!made) continue;
    made->SetName(root->root().name);  // scene objects keep their names
    sceneOfRoot_[made->Id()] = name;
  }
}

void SceneManager::DestroyScene(const std::string& name) {
  World& world = World::Current();
  for (GameObject* root : world.scene().GetRootGameObjects()) {
    if (root->isBeingDestroyed() || SurvivesSceneChange(*root)) continue;
    if (SceneOf(*root) == name) DestroyImmediate(root);
  }
  // Entries of survivors go too; SceneOf answers for those before it looks here.
  std::erase_if(sceneOfRoot_, [&](const auto& entry) { return entry.second == name; });
}

std::string SceneManager::SceneOf(const GameObject& root) const {
  if (SurvivesSceneChange(root)) return kSurvivorScene;
  auto it = sceneOfRoot_.find(RootOf(const_cast<GameObject*>(&root))->Id());
  if (it != sceneOfRoot_.end() && Object::Find(it->first)) return it->second;
  return active_;
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  GameObject* root = RootOf(object);
  if (!root) return;
  // The mark stays with this root's id. An object moved under another root later follows that
  // root's mark.
  Instance().survivors_[root->Id()] = true;
}

bool SceneManager::SurvivesSceneChange(const GameObject& object) const {
  const GameObject* root = RootOf(const_cast<GameObject*>(&object));
  return survivors_.count(root->Id()) > 0;
}

}  // namespace quill::engine
