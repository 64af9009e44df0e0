// Bytes of any content read as a glTF model (binary or text); a model that reads is placed
// in the scene, its skinned meshes posed and its clips played: a file must load or be
// refused with a ModelError, and what loads must be safe to draw and animate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/templates/Instantiate.h"
#include "engine/templates/Template.h"
#include "engine/world/Animation.h"
#include "engine/world/GltfLoader.h"
#include "engine/world/ModelPlacement.h"
#include "engine/world/SharedRefs.h"
#include "engine/world/SkinnedMeshRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quill::engine::World world;
  static bool quiet = (world.log().SetStderrLevel(quill::engine::LogLevel::Off), true);
  (void)quiet;
  using namespace quill::engine;
  std::shared_ptr<Model> model;
  try {
    model = GltfLoader::Load(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const ModelError&) {
    return 0;
  }
  nlohmann::json clips = nlohmann::json::array();
  for (const auto& c : model->clips) clips.push_back(SharedRefs::Instance().Key(c));
  nlohmann::json root = {
      {"name", "fuzz"},
      {"children", ModelPlacement::NodesOf(*model)},
      {"components",
       nlohmann::json::array(
           {{{"type", "Animation"}, {"fields", {{"clips", clips}, {"wrapMode", "Loop"}}}}})}};
  TemplateLoadResult t = Template::Parse(root.dump(), "fuzz");
  if (!t) return 0;  // a tree deeper than templates allow
  GameObject* placed = Instantiate(*t);
  if (!placed) return 0;
  if (auto* player = placed->GetComponent<Animation>()) {
    for (const auto& state : player->states()) {
      player->CrossFade(state->name(), 0.1f);
      player->Step(0.07f);
    }
  }
  Mesh posed;
  for (auto* skinned : placed->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
    skinned->BakeMesh(posed);
    (void)skinned->bounds();
  }
  DestroyImmediate(placed);
  return 0;
}
