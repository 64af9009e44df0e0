/*
 * Carries lightmap assignments between a live scene and its template fields. On loading,
 * ReadFields keeps the JSON, Awake resolves it into handles, and SetUp passes the textures to the
 * global LightmapSettings and the indices and offsets to the renderers and terrain. In the other
 * direction SaveLightmap gathers the same values from the scene and WriteFields turns them into
 * JSON that ReadFields takes back. Objects are written as paths below this one.
 */
#include "resources/SceneLightmapData.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/assets/AssetBundle.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "resources/ResourceMgr.h"

namespace quill::resources {
namespace {

using nlohmann::json;

// An empty path means the starting object itself; a path that leads nowhere gives nullptr.
engine::GameObject* Below(engine::GameObject& from, const std::string& path) {
  if (path.empty()) return &from;
  engine::Transform* found = from.transform()->Find(path);
  return found ? found->gameObject() : nullptr;
}

// The reverse of Below, built from the object upwards: for B under A under root the path grows
// from "B" to "A/B", and root itself gives "".
std::string PathBelow(const engine::GameObject& root, const engine::GameObject& object) {
  std::string path;
  for (const engine::GameObject* o = &object; o && o != &root; o = o->parent())
    path = path.empty() ? o->name() : o->name() + "/" + path;
  return path;
}

std::array<float, 4> ScaleOffset(const json& info) {
  return info.value("lightmapOffsetScale", std::array<float, 4>{1, 1, 0, 0});
}

// A texture knows its bundle only by id, so the name is searched for among the loaded bundles.
// Once the bundle is unloaded the result is empty, so fields should be written while the bundles
// are still loaded.
std::string BundleNameOf(engine::ObjectId bundle) {
  for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles())
    if (b->Id() == bundle) return b->name();
  return {};
}

}  // namespace

QUILL_REGISTER_COMPONENT(SceneLightmapData);

void SceneLightmapData::Awake() {
  ResolveFields();
  SetUp();
}

void SceneLightmapData::SetUp() {
  // Rebuilt from lightmapCache each time, so calling SetUp again does not add the textures twice.
  lightmapData.clear();
  for (const auto& texture : lightmapCache) lightmapData.push_back({texture, {}});
  auto& settings = engine::LightmapSettings::Instance();
  settings.lightmapsMode = lightmapsMode;
  settings.lightmaps = lightmapData;
  LoadLightmap();
}

void SceneLightmapData::LoadLightmap() {
  if (engine::Terrain* t = terrain.Get()) {
    t->lightmapScaleOffset = terrainRendererInfo.lightmapOffsetScale;
    t->lightmapIndex = terrainRendererInfo.lightmapIndex;
  }
  for (const RendererInfo& info : m_RendererInfo) {
    engine::MeshRenderer* renderer = info.renderer.Get();
    if (!renderer) continue;  // destroyed since the scene was recorded
    renderer->lightmapIndex = info.lightmapIndex;
    renderer->lightmapScaleOffset = info.lightmapOffsetScale;
  }
}

void SceneLightmapData::SaveData() {
  SaveLightmap();
}

void SceneLightmapData::SaveLightmap() {
  auto& settings = engine::LightmapSettings::Instance();
  lightmapCache.clear();
  for (const engine::LightmapData& data : settings.lightmaps)
    lightmapCache.push_back(data.lightmapColor);
  m_RendererInfo.clear();
  for (engine::MeshRenderer* r :
       gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
    // Index -1 marks a renderer without a lightmap, and ResolveFields uses the same value when the
    // index is absent.
    if (r->lightmapIndex != -1)
      m_RendererInfo.push_back({r, r->lightmapIndex, r->lightmapScaleOffset});
  }
  engine::Terrain* first = gameObject()->GetComponentInChildren<engine::Terrain>(true);
  terrain = first;
  // With no terrain the old terrainRendererInfo stays, but LoadLightmap applies it only when there
  // is a terrain.
  if (first) {
    terrainRendererInfo.lightmapOffsetScale = first->lightmapScaleOffset;
    terrainRendererInfo.lightmapIndex = first->lightmapIndex;
  }
  lightmapsMode = settings.lightmapsMode;
}

void SceneLightmapData::ReadFields(const json& fields) {
  pendingFields_ = fields;
  int mode = fields.value("lightmapsMode", 0);
  // Checked before the cast, so lightmapsMode never holds a value outside the two accepted ones.
  if (mode != 0 && mode != 1) throw std::runtime_error("\"lightmapsMode\" is 0 or 1");
  lightmapsMode = static_cast<engine::LightmapsMode>(mode);
}

void SceneLightmapData::ResolveFields() {
  if (pendingFields_.is_null()) return;
  // Taken out and reset to null, the mark for nothing pending, so a later call cannot overwrite
  // newer data with the old fields. Keys absent from the JSON leave their members as they are.
  const json fields = std::move(pendingFields_);
  pendingFields_ = nullptr;
  engine::GameObject& self = *gameObject();
  if (fields.contains("lightmapCache")) {
    lightmapCache.clear();
    for (const json& ref : fields["lightmapCache"]) {
      lightmapCache.emplace_back(ResourceMgr::Instance().LoadTexture(
          ref.value("bundle", std::string()), ref.value("asset", std::string())));
    }
  }
  if (fields.contains("rendererInfo")) {
    m_RendererInfo.clear();
    for (const json& info : fields["rendererInfo"]) {
      engine::GameObject* holder = Below(self, info.value("renderer", std::string()));
      // A renderer that is not found still gets an entry, with an empty handle that LoadLightmap
      // and WriteFields skip.
      m_RendererInfo.push_back({holder ? holder->GetComponent<engine::MeshRenderer>() : nullptr,
                                info.value("lightmapIndex", -1), ScaleOffset(info)});
    }
  }
  if (fields.contains("terrain")) {
    engine::GameObject* holder = Below(self, fields["terrain"].get<std::string>());
    terrain = holder ? holder->GetComponent<engine::Terrain>() : nullptr;
  }
  if (fields.contains("terrainRendererInfo")) {
    const json& info = fields["terrainRendererInfo"];
    terrainRendererInfo.lightmapIndex = info.value("lightmapIndex", -1);
    terrainRendererInfo.lightmapOffsetScale = ScaleOffset(info);
  }
}

json SceneLightmapData::WriteFields() const {
  json cache = json::array();
  for (const auto& handle : lightmapCache) {
    const engine::Texture2D* t = handle.Get();
    // A lost texture is written with empty names rather than left out, because lightmapIndex is a
    // position in this list: dropping entry 0 of three would make index 1 point at what was entry
    // 2.
    cache.push_back(
        {{"bundle", t ? BundleNameOf(t->bundle()) : ""}, {"asset", t ? t->name() : ""}});
  }
  json renderers = json::array();
  for (const RendererInfo& info : m_RendererInfo) {
    const engine::MeshRenderer* r = info.renderer.Get();
    if (!r) continue;
    renderers.push_back({{"renderer", PathBelow(*gameObject(), *r->gameObject())},
                         {"lightmapIndex", info.lightmapIndex},
                         {"lightmapOffsetScale", info.lightmapOffsetScale}});
  }
  json fields = {{"lightmapsMode", static_cast<int>(lightmapsMode)},
                 {"lightmapCache", cache},
                 {"rendererInfo", renderers},
                 {"terrainRendererInfo",
                  {{"lightmapIndex", terrainRendererInfo.lightmapIndex},
                   {"lightmapOffsetScale", terrainRendererInfo.lightmapOffsetScale}}}};
  // The key is left out when there is no terrain, since "" already means a terrain on this very
  // object.
  if (const engine::Terrain* t = terrain.Get())
    fields["terrain"] = PathBelow(*gameObject(), *t->gameObject());
  return fields;
}

}  // namespace quill::resources
