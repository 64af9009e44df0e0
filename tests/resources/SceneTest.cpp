/*
 * Checks how scenes are replaced, added and unloaded, and which objects live through it. A scene
 * in a bundle can be opened by name only after its bundle is loaded, so tests load the bundle
 * through the resource manager first. Requests take effect at the end of a frame, which is why a
 * Step stands between a request and the checks on its result. Handles tell whether an object
 * survived.
 */
#include "ResourceFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "resources/GameUtilsScene.h"
#include "resources/ResourceMgr.h"

namespace quill::testing {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::LoadSceneMode;
using engine::SceneManager;

class SceneTest : public ResourceFixture {
 protected:
  // Both scenes go into one bundle, so loading it once makes Lobby and Shop available by name.
  SceneTest() {
    MakeBundleFolder("scenes/game");
    WriteSource("scenes/game/Lobby.scene.json",
                R"({"roots": [{"name": "Hall", "children": [{"name": "Door"}]},
                              {"name": "Canvas"}]})");
    WriteSource("scenes/game/Shop.scene.json", R"({"roots": [{"name": "Counter"}]})");
    Pack();
  }
  SceneManager& scenes() { return SceneManager::Instance(); }
};

TEST_F(SceneTest, LoadSceneReplacesTheSceneAndKeepsTheSurvivors) {
  Handle<GameObject> plain = GameObject::Create("Plain");
  Handle<GameObject> kept = GameObject::Create("Kept");
  GameObject* keptChild = GameObject::Create("Child", kept.Get());
  SceneManager::DontDestroyOnLoad(keptChild);  // marks the root of its tree
  EXPECT_EQ(resources::GameUtilsScene::GetSceneName(), "Main");

  // Called for its side effect of loading the bundle. The null result is the normal answer for a
  // scene in a bundle.
  EXPECT_EQ(resources::ResourceMgr::Instance().LoadScene("scenes/game", "Lobby"), nullptr);
  resources::GameUtilsScene::LoadScene("Lobby");
  EXPECT_EQ(resources::GameUtilsScene::GetSceneName(),
            "Main");  // completes at the end of the frame
  Step();
  EXPECT_EQ(resources::GameUtilsScene::GetSceneName(), "Lobby");
  EXPECT_FALSE(plain.Alive());
  EXPECT_TRUE(kept.Alive());
  // A slash in the name walks from parent to child.
  ASSERT_NE(GameObject::Find("Hall/Door"), nullptr);
  EXPECT_EQ(scenes().SceneOf(*GameObject::Find("Hall")), "Lobby");
  // Surviving objects are reported under a scene name of their own, not under the scene in which
  // they were made.
  EXPECT_EQ(scenes().SceneOf(*kept), "DontDestroyOnLoad");

  // Objects made later belong to the active scene and go with it.
  Handle<GameObject> later = GameObject::Create("Later");
  // Shop lies in the bundle that is already loaded, so no further load is needed.
  resources::GameUtilsScene::LoadScene("Shop");
  Step();
  EXPECT_FALSE(later.Alive());
  EXPECT_EQ(GameObject::Find("Hall"), nullptr);
  EXPECT_NE(GameObject::Find("Counter"), nullptr);
  EXPECT_TRUE(kept.Alive());
}

TEST_F(SceneTest, AnAddedSceneUnloadsAloneAndTheLastSceneStays) {
  resources::ResourceMgr::Instance().LoadResourceBundle("scenes/game");
  Handle<GameObject> first = GameObject::Create("First");
  // An additive load destroys nothing and leaves Main as the active scene.
  ASSERT_TRUE(scenes().LoadScene("Shop", LoadSceneMode::kAdditive));
  Step();
  EXPECT_EQ(scenes().loadedSceneNames(), (std::vector<std::string>{"Main", "Shop"}));
  EXPECT_EQ(scenes().activeSceneName(), "Main");
  ASSERT_NE(GameObject::Find("Counter"), nullptr);

  resources::GameUtilsScene::UnLoadScene("Shop");
  Step();
  EXPECT_EQ(GameObject::Find("Counter"), nullptr);
  EXPECT_TRUE(first.Alive());

  // Main is now the only scene left, so the request is turned down with a warning and its objects
  // stay.
  resources::GameUtilsScene::UnLoadScene("Main");
  Step();
  EXPECT_TRUE(first.Alive());
  EXPECT_TRUE(Logged(engine::LogLevel::Warning, "it is the last loaded scene"));
  // A name that is not loaded is reported during the call, without waiting for a frame.
  resources::GameUtilsScene::UnLoadScene("Nowhere");
  EXPECT_TRUE(Logged(engine::LogLevel::Warning, "\"Nowhere\" cannot be unloaded"));
}

TEST_F(SceneTest, AnUnknownSceneIsAnErrorAndChangesNothing) {
  Handle<GameObject> plain = GameObject::Create("Plain");
  // A failed request must not cost the current scene: its objects and its name are the same after
  // the frame.
  resources::GameUtilsScene::LoadScene("Lobby");  // its bundle is not loaded
  Step();
  EXPECT_TRUE(Logged(engine::LogLevel::Error, "Scene \"Lobby\" cannot be loaded"));
  EXPECT_TRUE(plain.Alive());
  EXPECT_EQ(resources::GameUtilsScene::GetSceneName(), "Main");
}

TEST_F(SceneTest, BuiltInScenesOpenByName) {
  WriteBuiltin("Scenes/Start.scene.json", R"({"roots": [{"name": "Main"}, {"name": "Canvas"}]})");
  // The lower-case name finds Start, and the scene then reports the spelling of its file. No
  // bundle is involved.
  resources::GameUtilsScene::LoadScene("start");
  Step();
  EXPECT_EQ(resources::GameUtilsScene::GetSceneName(), "Start");
  EXPECT_NE(GameObject::Find("Canvas"), nullptr);
}

}  // namespace
}  // namespace quill::testing
