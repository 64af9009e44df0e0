// Models in bundles: packed by the bundle packer, placed by templates, instantiated as
// scene objects with their renderers, bones and players; skinning checked by hand.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundlePacker.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/runtime/ContentErrors.h"
#include "engine/templates/Instantiate.h"
#include "engine/templates/Template.h"
#include "engine/world/Animation.h"
#include "engine/world/Animator.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/SkinnedMeshRenderer.h"

namespace quill::engine {
namespace {

using testing::GlbBuilder;

// Starts in "swim", goes to "hit" on the trigger and back by exit time. Both clips it names are in
// the strip, which the templates that use it depend on.
constexpr const char* kController = R"({
  "layers": [ { "defaultState": "swim",
    "states": [ { "name": "swim", "clip": "swim", "loop": true }, { "name": "hit", "clip": "hit" } ],
    "transitions": [ { "from": "swim", "to": "hit", "trigger": "hit" },
                     { "from": "hit", "to": "swim", "exitTime": 1 } ] } ] })";

// A bundle "fish" holding the strip model, its controller and templates placing it.
struct FishBundle {
  // Declared first, so the world and its log exist before the bundle loads and are destroyed after
  // the folders.
  testing::WorldScene scene;
  testing::ScratchFolder src, out;
  // Not freed here. Null when loading failed, so tests check it, or the result of Place, before
  // going on.
  AssetBundle* bundle = nullptr;

  // Writes the sources, packs them and loads the result from memory. The folder's name becomes the
  // bundle's file name, and the names before the extensions are the ones assets are asked for by.
  // A test can pass its own controller to see a bad one refused.
  explicit FishBundle(const std::string& controller = kController) {
    src.Write("fish/bundle.json", "{}");
    src.Write("fish/strip.glb", GlbBuilder::SkinnedStrip().Glb());
    src.Write("fish/strip.controller.json", controller);
    src.Write("fish/Clip.prefab.json", R"({ "name": "Clip", "model": "strip",
      "animation": { "clip": "swim", "wrapMode": "Loop" },
      "parts": [ { "path": "Armature/Root/Tip", "children": [ { "name": "Muzzle" } ] } ] })");
    src.Write("fish/States.prefab.json",
              R"({ "name": "States", "model": "strip", "controller": "strip" })");
    // Turns the clip player off, so nothing but the test moves the bones.
    src.Write("fish/Still.prefab.json",
              R"({ "name": "Still", "model": "strip", "animation": false })");
    BundlePacker::Pack(src.path(), out.path());
    std::ifstream in(out.path() / "fish", std::ios::binary);
    // Reads to the end of the file, which the empty braces stand for. Binary mode keeps the bytes
    // as the packer wrote them.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    bundle = AssetBundle::LoadFromMemory(std::move(bytes), "fish");
  }

  // Loads the template and instantiates it. Gives null if the bundle is missing or the template
  // was refused; the reason is then in the scene's log.
  GameObject* Place(const std::string& name) {
    auto* t = bundle ? bundle->LoadAsset<TemplateAsset>(name) : nullptr;
    return t ? Instantiate(t->value()) : nullptr;
  }
};

TEST(ModelPlacement, ATemplatePlacesTheModelWithItsRenderersBonesAndClipPlayer) {
  FishBundle fish;
  ASSERT_TRUE(fish.bundle) << fish.scene.log.Text();
  EXPECT_TRUE(fish.bundle->LoadAsset<ModelAsset>("strip"));
  GameObject* clip = fish.Place("Clip");
  ASSERT_TRUE(clip) << fish.scene.log.Text();
  Transform* t = clip->transform();
  // Muzzle is not in the model: the template's "parts" adds it under Tip.
  ASSERT_TRUE(t->Find("Body") && t->Find("Armature/Root/Tip/Muzzle"));
  auto* skinned = t->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skinned);
  // Bones must stand in the order of the skin's joints, Root and then Tip, because vertex weights
  // refer to them by index.
  ASSERT_EQ(skinned->bones().size(), 2u);
  EXPECT_EQ(skinned->bones()[0].Get(), t->Find("Armature/Root"));
  EXPECT_EQ(skinned->bones()[1].Get(), t->Find("Armature/Root/Tip"));
  EXPECT_EQ(skinned->rootBone(), t->Find("Armature/Root"));
  EXPECT_EQ(skinned->sharedMaterial()->shader(), "Quill/Entity");
  auto* player = clip->GetComponent<Animation>();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->GetClipCount(), 2u);
  EXPECT_EQ(player->defaultClip(), "swim");
  EXPECT_TRUE(player->IsPlaying("swim"));  // plays automatically
  EXPECT_FALSE(clip->GetComponent<Animator>());

  GameObject* states = fish.Place("States");
  ASSERT_TRUE(states);
  EXPECT_TRUE(states->GetComponent<Animator>());
  EXPECT_FALSE(states->GetComponent<Animation>());
  // No frame has run yet, so the default state is already current on placement.
  EXPECT_TRUE(states->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("swim"));
  GameObject* still = fish.Place("Still");
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->GetComponent<Animation>());
}

// The first instantiation of a template checks that each field it gives is one its
// component reads; the world's components read fields they write only when set.
TEST(ModelPlacement, PlacedModelsAndTheWorldsComponentsGiveNoFieldTheyDoNotRead) {
  FishBundle fish;
  for (const char* name : {"Clip", "States", "Still"}) ASSERT_TRUE(fish.Place(name)) << name;
  TemplateLoadResult hand = Template::Parse(R"({"name": "Hand", "components": [
      {"type": "MeshFilter"},
      {"type": "MeshRenderer", "fields": {"materials": [], "sortingOrder": 2}},
      {"type": "Animator", "fields": {"speed": 2}}]})",
                                            "hand.json");
  ASSERT_TRUE(hand.value) << hand.error;
  GameObject* placed = Instantiate(*hand.value);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->GetComponent<MeshRenderer>()->sortingOrder, 2);
  // Read after the last placement, so one count covers the three packed templates and the one
  // written by hand.
  EXPECT_EQ(ContentErrors::Instance().count(), 0) << fish.scene.log.Text();
}

TEST(ModelPlacement, ACopyOfAPlacedModelSharesItsMeshAndFindsItsOwnBones) {
  FishBundle fish;
  GameObject* original = fish.Place("Clip");
  ASSERT_TRUE(original);
  GameObject* copy = Instantiate(*original);
  ASSERT_TRUE(copy);
  auto* a = original->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  auto* b = copy->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->sharedMesh(), b->sharedMesh());
  EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
  ASSERT_EQ(b->bones().size(), 2u);
  // A bone list copied as it stands would still point into the original, and the copy's skin would
  // follow the wrong skeleton.
  EXPECT_EQ(b->bones()[1].Get(), copy->transform()->Find("Armature/Root/Tip"));
  EXPECT_EQ(copy->GetComponent<Animation>()->GetClipCount(), 2u);
}

TEST(ModelPlacement, TemplatesNamingWhatIsNotThereAreRefused) {
  struct Case {
    const char* prefab;
    const char* message;
  };
  // Each template has one fault beside a valid model and controller in the same bundle. In the
  // last, Body exists, but an entry that names a part by path may not also give a "name".
  const std::vector<Case> cases = {
      {R"({"name": "X", "model": "shark"})", "places the model \"shark\""},
      {R"({"name": "X", "model": "strip", "controller": "none"})", "controller \"none\""},
      {R"({"name": "X", "model": "strip", "parts": [{"path": "Armature/Fin"}]})",
       "no part \"Armature/Fin\""},
      {R"({"name": "X", "controller": "strip"})", "needs a \"model\""},
      {R"({"name": "X", "model": "strip", "parts": [{"path": "Body", "name": "B"}]})",
       "unknown part key"},
  };
  for (const Case& c : cases) {
    // A new scene for each case, so its log holds no message from the one before.
    testing::WorldScene scene;
    testing::ScratchFolder src, out;
    src.Write("b/bundle.json", "{}");
    src.Write("b/strip.glb", GlbBuilder::SkinnedStrip().Glb());
    src.Write("b/strip.controller.json", kController);
    src.Write("b/X.prefab.json", c.prefab);
    BundlePacker::Pack(src.path(), out.path());
    std::ifstream in(out.path() / "b", std::ios::binary);
    AssetBundle* bundle =
        AssetBundle::LoadFromMemory({std::istreambuf_iterator<char>(in), {}}, "b");
    ASSERT_TRUE(bundle);
    // The bundle itself packs and loads; the fault comes out when the template is asked for, as a
    // null asset and a message in the log.
    EXPECT_FALSE(bundle->LoadAsset<TemplateAsset>("X")) << c.prefab;
    EXPECT_NE(scene.log.Text().find(c.message), std::string::npos) << scene.log.Text();
  }
}

TEST(ModelPlacement, AControllerNamingAClipTheModelLacksIsRefused) {
  FishBundle fish(R"({"layers": [{"states": [{"name": "swim", "clip": "swim"},
                                              {"name": "die", "clip": "die"}]}]})");
  // The strip has only "swim" and "hit", so the state that plays "die" spoils the controller and
  // with it the template that uses it.
  EXPECT_FALSE(fish.Place("States"));
  EXPECT_TRUE(fish.scene.log.Contains(LogLevel::Error, "plays the clip \"die\""))
      << fish.scene.log.Text();
  EXPECT_TRUE(fish.Place("Clip"));  // the model itself is fine
}

TEST(ModelPlacement, ABrokenModelFileGivesAnErrorAndNoAsset) {
  testing::WorldScene scene;
  testing::ScratchFolder src, out;
  src.Write("b/bundle.json", "{}");
  // The packer takes the cut file as it is. The loader finds the fault when the asset is loaded,
  // and it ends as a logged error and a null asset, not as an exception.
  src.Write("b/broken.glb", GlbBuilder::SkinnedStrip().Glb().substr(0, 300));
  BundlePacker::Pack(src.path(), out.path());
  std::ifstream in(out.path() / "b", std::ios::binary);
  AssetBundle* bundle = AssetBundle::LoadFromMemory({std::istreambuf_iterator<char>(in), {}}, "b");
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->LoadAsset<ModelAsset>("broken"));
  EXPECT_TRUE(scene.log.Contains(LogLevel::Error, "truncated")) << scene.log.Text();
}

// The strip's vertices posed by hand: the bind pose moved by each joint's world matrix,
// blended by the weights.
TEST(Skinning, PosedVerticesMatchTheJointsMovedByHand) {
  FishBundle fish;
  GameObject* placed = fish.Place("Still");
  ASSERT_TRUE(placed);
  // Moves the whole model to tell the two spaces apart: baked vertices are local to the renderer
  // and must not show the 10, while its bounds are in the world and must.
  placed->transform()->SetPosition({10, 0, 0});
  Transform* body = placed->transform()->Find("Body");
  Transform* root = placed->transform()->Find("Armature/Root");
  Transform* tip = placed->transform()->Find("Armature/Root/Tip");
  auto* skinned = body->gameObject()->GetComponent<SkinnedMeshRenderer>();
  const Mesh& bind = *skinned->sharedMesh();

  // At rest the posed mesh is the bind mesh.
  Mesh posed;
  skinned->BakeMesh(posed);
  for (std::size_t i = 0; i < bind.vertexCount(); ++i)
    testing::ExpectNear(posed.vertices[i], bind.vertices[i]);

  root->SetLocalPosition({0, 0.5f, 0});
  tip->SetLocalEulerAngles({0, 0, 90});
  skinned->BakeMesh(posed);
  // Root moves everything up by 0.5; Tip then turns about its pivot (0, 1.5, 0).
  const Quaternion turn = Quaternion::Euler(0, 0, 90);
  const Vector3 pivot(0, 1.5f, 0);
  for (std::size_t i = 0; i < bind.vertexCount(); ++i) {
    const Vector3 v = bind.vertices[i];
    const Vector3 byRoot = v + Vector3(0, 0.5f, 0);
    // Subtracting Tip's rest position takes the vertex into Tip's space; it is then turned and put
    // back at the raised pivot.
    const Vector3 byTip = pivot + turn * (v - Vector3(0, 1, 0));
    const float w = bind.boneWeights[i].weights[1];  // Tip's share
    // w is 0, 0.5 or 1 by row. A middle corner at (-0.5, 1) goes to (-0.5, 1.5) by Root and to (0,
    // 1) by Tip, so it ends halfway, at (-0.25, 1.25).
    testing::ExpectNear(posed.vertices[i], byRoot * (1 - w) + byTip * w);
  }
  // The top corner (0.5, 2) in glTF, (-0.5, 2) here, turned a quarter about (0, 1.5).
  testing::ExpectNear(posed.vertices[5], Vector3(-1, 1, 0));
  // The bounds are the posed mesh's, in the world.
  const Bounds bounds = skinned->bounds();
  for (Vector3 v : posed.vertices) EXPECT_TRUE(bounds.Contains(v + Vector3(10, 0, 0))) << v;
  // The turn brings the top row to x = -1, and the model stands at 10, so the left edge is at 9.
  EXPECT_NEAR(bounds.min().x, 9.0f, 1e-4f);
  // The joint matrices a GPU would take give the same vertices.
  std::vector<Matrix4x4> joints;
  skinned->GetJointMatrices(joints);
  ASSERT_EQ(joints.size(), 2u);
  // The matrices already include the bind poses, since they are applied to unposed vertices.
  // Vertex 5 follows Tip alone, so one matrix gives its place without blending.
  testing::ExpectNear(joints[1].MultiplyPoint3x4(bind.vertices[5]), posed.vertices[5]);
}

TEST(Skinning, NaNBonesGiveDefinedBoundsAndMissingBonesTheBindPose) {
  FishBundle fish;
  GameObject* placed = fish.Place("Still");
  ASSERT_TRUE(placed);
  Transform* tip = placed->transform()->Find("Armature/Root/Tip");
  auto* skinned =
      placed->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  // Reaches the middle and top rows, which both carry weight from Tip; the two bottom vertices
  // stay finite.
  tip->SetLocalPosition({std::nanf(""), 0, 0});
  const Bounds bounds = skinned->bounds();
  EXPECT_FALSE(bounds.empty());  // the vertices Root alone moves
  EXPECT_TRUE(std::isfinite(bounds.extents.x) && std::isfinite(bounds.center.y));
  // Removes the bone at once, so the renderer's reference to it is already empty at the next bake.
  DestroyImmediate(tip->gameObject());
  Mesh posed;
  skinned->BakeMesh(posed);
  // Vertex 5 hangs on the missing bone alone, so it shows the fallback most plainly: its bind
  // position, neither NaN nor the origin.
  testing::ExpectNear(posed.vertices[5], skinned->sharedMesh()->vertices[5]);
}

}  // namespace
}  // namespace quill::engine
