/*
 * Checks that baked lightmap data in a scene is put back when the scene opens, and that it can be
 * recorded again from a live scene. The fixture packs two scenes and two small textures into one
 * bundle; opening a scene wakes its SceneLightmapData, which fills the global LightmapSettings and
 * gives renderers and terrain their index and offset. Because those settings are shared, the scene
 * opened last decides them. Terrain heights are tested on the same scene.
 */
#include "ResourceFixture.h"
#include "engine/components/LightmapSettings.h"
#include "engine/components/Terrain.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/world/MeshRenderer.h"
#include "resources/ResourceMgr.h"
#include "resources/SceneData.h"
#include "resources/SceneLightmapData.h"

namespace quill::testing {
namespace {

using engine::GameObject;
using engine::LightmapSettings;
using engine::MeshRenderer;

// "extra" is placed straight after the type's value, inside the component's object, so a text that
// is not empty has to begin with a comma.
std::string Renderer(const std::string& name, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "components": [{"type": "MeshRenderer")" + extra + "}]}";
}

class LightmapTest : public ResourceFixture {
 protected:
  LightmapTest() {
    MakeBundleFolder("scenes/lit");
    WriteSource("scenes/lit/Lightmap-0.png", Png(2, 2));
    WriteSource("scenes/lit/Lightmap-1.png", Png(2, 2));
    // Renderer paths are relative to the object that holds the component, so "Wall/Brick" is a
    // grandchild of Cave. "Gone" names no object, and its entry must not keep the others from
    // being applied. The terrain stands at x = 100 and rises along x from 0 to its full height of
    // 5.
    WriteSource("scenes/lit/Cave.scene.json",
                R"({"roots": [{"name": "Cave",
      "components": [{"type": "SceneLightmapData", "fields": {
        "lightmapsMode": 1,
        "lightmapCache": [{"bundle": "scenes/lit", "asset": "Lightmap-0"},
                          {"bundle": "scenes/lit", "asset": "Lightmap-1"}],
        "rendererInfo": [
          {"renderer": "Rock", "lightmapIndex": 0, "lightmapOffsetScale": [0.5, 0.5, 0, 0]},
          {"renderer": "Wall/Brick", "lightmapIndex": 1, "lightmapOffsetScale": [0.5, 0.5, 0.5, 0]},
          {"renderer": "Wall", "lightmapIndex": 1, "lightmapOffsetScale": [0.25, 0.25, 0, 0.5]},
          {"renderer": "Gone", "lightmapIndex": 0}],
        "terrain": "Ground",
        "terrainRendererInfo": {"lightmapIndex": 0, "lightmapOffsetScale": [1, 1, 0.5, 0.5]}}},
        {"type": "SceneData", "fields": {"Terrain": "Ground"}}],
      "children": [)" +
                    Renderer("Rock") + "," +
                    R"({"name": "Wall", "components": [{"type": "MeshRenderer"}], "children": [)" +
                    Renderer("Brick") + R"(]},
        {"name": "Ground", "transform": {"localPosition": [100, 0, 0]},
         "components": [{"type": "Terrain", "fields": {"heightmapResolution": 2,
            "size": [10, 5, 10], "heights": [0, 1, 0, 1]}}]}]}]})");
    WriteSource("scenes/lit/Field.scene.json", R"({"roots": [{"name": "Field",
      "components": [{"type": "SceneLightmapData", "fields": {
        "lightmapCache": [{"bundle": "scenes/lit", "asset": "Lightmap-1"}]}}]}]})");
    Pack();
    // Both scenes lie in this bundle, so it is loaded before a test opens one of them.
    resources::ResourceMgr::Instance().LoadResourceBundle("scenes/lit");
  }
  void Open(const std::string& scene) {
    // The scene is added to what is already open, so a second Open() leaves the first scene's
    // objects in place. The Step() after it lets a frame run before the test looks.
    engine::SceneManager::Instance().LoadScene(scene, engine::LoadSceneMode::kAdditive);
    Step();
  }
  std::vector<std::string> LightmapNames() {
    std::vector<std::string> names;
    for (const auto& d : LightmapSettings::Instance().lightmaps)
      names.push_back(d.lightmapColor.Alive() ? d.lightmapColor->name() : "(none)");
    return names;
  }
};

TEST_F(LightmapTest, AScenePutsBackItsLightmapsAndEachRenderersPart) {
  Open("Cave");
  EXPECT_EQ(LightmapNames(), (std::vector<std::string>{"Lightmap-0", "Lightmap-1"}));
  // The template gives the mode as the number 1.
  EXPECT_EQ(LightmapSettings::Instance().lightmapsMode,
            engine::LightmapsMode::kCombinedDirectional);
  struct Expect {
    const char* path;
    int index;
    std::array<float, 4> scaleOffset;
  };
  // Brick and its parent Wall share lightmap 1 but have different parts of it, so a mix-up between
  // the two paths would show in the offsets.
  for (const Expect& e : {Expect{"Cave/Rock", 0, {0.5f, 0.5f, 0, 0}},
                          Expect{"Cave/Wall/Brick", 1, {0.5f, 0.5f, 0.5f, 0}},
                          Expect{"Cave/Wall", 1, {0.25f, 0.25f, 0, 0.5f}}}) {
    MeshRenderer* r = GameObject::Find(e.path)->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->lightmapIndex, e.index) << e.path;
    EXPECT_EQ(r->lightmapScaleOffset, e.scaleOffset) << e.path;
  }
  auto* terrain = GameObject::Find("Cave/Ground")->GetComponent<engine::Terrain>();
  EXPECT_EQ(terrain->lightmapIndex, 0);
  EXPECT_EQ(terrain->lightmapScaleOffset, (std::array<float, 4>{1, 1, 0.5f, 0.5f}));
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "")) << log->Text();
}

TEST_F(LightmapTest, TheSceneCreatedLastWins) {
  Open("Cave");
  Open("Field");
  // Field replaces the list and does not add to it: Cave's two lightmaps give way to Field's one.
  EXPECT_EQ(LightmapNames(), std::vector<std::string>{"Lightmap-1"});
}

TEST_F(LightmapTest, ARendererDestroyedBeforeTheComponentIsSkipped) {
  GameObject* root = GameObject::Create("Root");
  // While the root is inactive the component does not wake, which leaves time to fill in its list
  // and then destroy one of the renderers in it.
  root->SetActive(false);
  auto* kept = GameObject::Create("Kept", root)->AddComponent<MeshRenderer>();
  GameObject* doomed = GameObject::Create("Doomed", root);
  auto* lost = doomed->AddComponent<MeshRenderer>();
  auto* data = root->AddComponent<resources::SceneLightmapData>();  // Awake waits for activation
  data->m_RendererInfo = {{kept, 2, {1, 1, 0, 0}}, {lost, 3, {1, 1, 0, 0}}};
  // Destroys the object at once, so the entry for "lost" is already dead when SetActive(true)
  // wakes the component.
  engine::DestroyImmediate(doomed);
  root->SetActive(true);
  EXPECT_EQ(kept->lightmapIndex, 2);
}

TEST_F(LightmapTest, SaveDataRecordsWhatTheSceneUsesAsTemplateFields) {
  GameObject* root = GameObject::Create("Level");
  auto* data = root->AddComponent<resources::SceneLightmapData>();  // its (empty) set-up runs now
  // The baking step: lightmaps and renderers as the editor leaves them, then the record.
  engine::Texture2D* lightmap =
      resources::ResourceMgr::Instance().LoadTexture("scenes/lit", "Lightmap-1");
  LightmapSettings::Instance().lightmaps = {{lightmap, {}}};
  auto* lit = GameObject::Create("Lit", root)->AddComponent<MeshRenderer>();
  lit->lightmapIndex = 0;
  // This renderer is given no lightmap index, so SaveData() has to leave it out; hence the single
  // entry below.
  GameObject::Create("Unlit", root)->AddComponent<MeshRenderer>();
  data->SaveData();
  nlohmann::json fields = data->WriteFields();
  ASSERT_EQ(fields["rendererInfo"].size(), 1u);
  // The path starts below the component's own object: "Lit", not "Level/Lit". That is the form in
  // which the Cave scene lists its renderers.
  EXPECT_EQ(fields["rendererInfo"][0]["renderer"], "Lit");
  EXPECT_EQ(fields["lightmapCache"][0]["bundle"], "scenes/lit");
  EXPECT_EQ(fields["lightmapCache"][0]["asset"], "Lightmap-1");
}

TEST_F(LightmapTest, GetHeightSamplesTheTerrainOrGivesZero) {
  Open("Cave");
  auto* scene = GameObject::Find("Cave")->GetComponent<resources::SceneData>();
  ASSERT_TRUE(scene->Terrain.Alive());
  // World x 105 is 5 units into a terrain 10 wide, halfway between heights 0 and 1, and 0.5 times
  // the height of 5 gives 2.5.
  EXPECT_FLOAT_EQ(scene->GetHeight(105, 5), 2.5f);
  EXPECT_FLOAT_EQ(scene->GetHeight(110, 0), 5.0f);
  EXPECT_FLOAT_EQ(scene->GetHeight(500, 500), 5.0f);  // beyond the edge: the edge
  // This component was never given a terrain, so the height is zero whatever the point.
  auto* bare = GameObject::Create("Bare")->AddComponent<resources::SceneData>();
  EXPECT_EQ(bare->GetHeight(1, 1), 0.0f);
}

}  // namespace
}  // namespace quill::testing
