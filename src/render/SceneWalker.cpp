/*
 * Cameras become viewports, clear settings and matrices through static helpers; Walk turns a scene
 * into draw items in three passes: sprites, mesh filters, skinned meshes. Each pass takes a slot
 * from Next and has MeshFor copy the geometry into a mesh kept for that component; the two mesh
 * passes then let Dress add the renderer's material. The kept meshes stay in meshes_ between
 * calls, stamped with frame_, and the end of Walk drops those the call did not stamp. A second
 * Walk over another scene therefore drops the first scene's kept meshes.
 */
#include "render/SceneWalker.h"

#include <cmath>
#include <numbers>

#include "engine/components/Camera.h"
#include "engine/components/LightmapSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/world/MeshFilter.h"
#include "engine/world/MeshRenderer.h"
#include "engine/world/SkinnedMeshRenderer.h"

namespace quill::render {

// Both branches map view depth n to -1 and f to 1 after the divide by w. With n = 1 and f = 3, the
// orthographic terms are 1 and -2, so z = 1 gives -1 and z = 3 gives 1. The perspective terms are
// 2 and -3 with w = z: (2 - 3) / 1 = -1 and (6 - 3) / 3 = 1. Equal near and far planes would
// divide by zero.
engine::Matrix4x4 SceneWalker::Projection(const engine::Camera& camera) {
  const float n = camera.nearClipPlane(), f = camera.farClipPlane();
  const float aspect = camera.aspect();
  engine::Matrix4x4 p;
  if (camera.orthographic()) {
    // orthographicSize is half the height of the view, so a size of 5 at aspect 2 shows 10 units
    // by 20. The last row is left as constructed here, while the perspective branch rewrites it to
    // put z into w.
    const float halfH = camera.orthographicSize(), halfW = halfH * aspect;
    p.at(0, 0) = 1 / halfW;
    p.at(1, 1) = 1 / halfH;
    p.at(2, 2) = 2 / (f - n);
    p.at(2, 3) = -(f + n) / (f - n);
    return p;
  }
  // Dividing by 360 instead of 180 halves the vertical angle on its way to radians: 90 degrees
  // gives tan(45 degrees) = 1.
  const float t = std::tan(camera.fieldOfView() * std::numbers::pi_v<float> / 360.0f);
  p.at(0, 0) = 1 / (t * aspect);
  p.at(1, 1) = 1 / t;
  p.at(2, 2) = (f + n) / (f - n);
  p.at(2, 3) = -2 * f * n / (f - n);
  p.at(3, 2) = 1;
  p.at(3, 3) = 0;
  return p;
}

// The edges are rounded and the size is their difference, so cameras side by side share an edge
// without gap or overlap. On a width of 101, halves meet at lround(50.5) = 51 and get 51 and 50
// pixels; rounding each width by itself would give 51 twice.
CameraView SceneWalker::View(const engine::Camera& camera, int width, int height) {
  CameraView view;
  const engine::Rect r = camera.rect();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const auto x0 = static_cast<int>(std::lround(r.x * w));
  const auto y0 = static_cast<int>(std::lround(r.y * h));
  view.viewport = {x0, y0, static_cast<int>(std::lround(r.xMax() * w)) - x0,
                   static_cast<int>(std::lround(r.yMax() * h)) - y0};
  const engine::Color bg = camera.backgroundColor();
  // A solid background with zero alpha clears no colour, so what was drawn before stays visible;
  // any other alpha clears with an opaque background, since alpha is set to 1 below. Depth is
  // cleared independently of this.
  view.clearColor = camera.clearFlags() == engine::CameraClearFlags::kSolidColor && bg.a > 0;
  view.clearDepth = camera.clearFlags() != engine::CameraClearFlags::kNothing;
  view.background = {bg.r, bg.g, bg.b, 1};
  view.cullingMask = camera.cullingMask();
  view.view = camera.worldToCameraMatrix();
  view.projection = Projection(camera);
  return view;
}

void SceneWalker::Cameras(int width, int height, std::vector<CameraView>& out) {
  out.clear();
  for (engine::Camera* camera : engine::Camera::allCameras())
    out.push_back(View(*camera, width, height));
}

// Slots grow only when none is left to reuse, and leftovers of the slot's last use are reset here.
// Mesh, shader, model and order are not, so the caller has to set them. The reference holds until
// the next call, which may move the items by growing the vector.
DrawItem& SceneWalker::Next(std::vector<DrawItem>& items, std::size_t& count) {
  if (count == items.size()) items.emplace_back();
  DrawItem& item = items[count++];
  item.properties.clear();
  item.joints.clear();
  item.firstIndex = 0;
  item.indexCount = -1;
  item.mainTextureScaleOffset = {1, 1, 0, 0};
  item.transparent = false;
  item.cullBackFaces = false;
  item.pointSampling = false;
  item.sortingOrder = 0;
  item.layer = 0;
  return item;
}

std::shared_ptr<MeshData> SceneWalker::MeshFor(engine::ObjectId owner,
                                               const engine::ui::MeshBuilder& mesh) {
  // The first sight of an owner creates its entry; later frames refill the same MeshData, so the
  // arrays keep their memory and earlier holders of the pointer see the new contents.
  Kept& kept = meshes_[owner];
  if (!kept.mesh) kept.mesh = std::make_shared<MeshData>();
  kept.frame = frame_;
  MeshData& data = *kept.mesh;
  const std::size_t n = mesh.vertexCount();
  data.positions.resize(n);
  data.uv0.resize(n);
  data.colors.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const engine::ui::UIVertex& v = mesh.vertices()[i];
    data.positions[i] = v.position;
    data.uv0[i] = v.uv;
    data.colors[i] = v.color;
  }
  data.uv1.clear();
  data.indices.assign(mesh.indices().begin(), mesh.indices().end());
  // Goes up on every copy, even of unchanged vertices, so contents are not compared.
  ++data.version;
  return kept.mesh;
}

std::shared_ptr<MeshData> SceneWalker::MeshFor(engine::ObjectId owner, const engine::Mesh& mesh) {
  Kept& kept = meshes_[owner];
  if (!kept.mesh) kept.mesh = std::make_shared<MeshData>();
  kept.frame = frame_;
  MeshData& data = *kept.mesh;
  // Every array of a mesh is empty or has an entry a vertex, as MeshData's are.
  data.positions = mesh.vertices;
  data.uv0 = mesh.uv;
  // Last frame's lightmap coordinates may still be here; Walk fills them in again for meshes that
  // have a lightmap this time.
  data.uv1.clear();
  data.colors = mesh.colors;
  data.indices = mesh.triangles();
  ++data.version;
  return kept.mesh;
}

// Without a material the item keeps the sorting order and texture set here, gets no "_Color", and
// keeps the unit scale and zero offset from Next.
void SceneWalker::Dress(const engine::Renderer& renderer, DrawItem& item) {
  item.sortingOrder = renderer.sortingOrder;
  item.SetTexture("_MainTex", renderer.texture());
  const auto& material = renderer.sharedMaterial();
  if (!material) return;
  engine::Color tint = material->color();
  if (material->HasProperty("_Tex_Color")) {
    // The renderer's property block wins over the material's own value, which serves as the
    // fallback. The product is taken per channel, alpha included: a colour of 0.5 times 0.5 leaves
    // 0.25.
    const engine::Color c =
        renderer.propertyBlock().GetColor("_Tex_Color", material->GetColor("_Tex_Color"));
    tint = {tint.r * c.r, tint.g * c.g, tint.b * c.b, tint.a * c.a};
  }
  item.SetColor("_Color", tint);
  const engine::Vector2 scale = material->mainTextureScale();
  const engine::Vector2 offset = material->mainTextureOffset();
  item.mainTextureScaleOffset = {scale.x, scale.y, offset.x, offset.y};
}

std::size_t SceneWalker::Walk(engine::Scene& scene, std::vector<DrawItem>& items,
                              std::size_t count) {
  // Has to precede the MeshFor calls, which stamp their entries with this number for the sweep at
  // the end.
  ++frame_;
  std::uint64_t order = 0;
  for (engine::ui::SpriteRenderer* sprite : scene.FindObjectsOfType<engine::ui::SpriteRenderer>()) {
    // Counted before the skips, and carried on through all three passes, so hiding a component
    // does not renumber the others. With three sprites the first mesh filter gets 4.
    ++order;
    if (!sprite->enabled() || !sprite->sprite()) continue;
    sprite->BuildMesh(spriteMesh_);
    // Checked before Next, so a sprite without triangles uses up no slot; the other passes test
    // for empty meshes in the same place.
    if (spriteMesh_.indexCount() == 0) continue;
    DrawItem& item = Next(items, count);
    item.mesh = MeshFor(sprite->Id(), spriteMesh_);
    item.shader = shader_names::kUnlit;
    item.SetTexture("_MainTex", sprite->sprite()->texture);
    item.model = sprite->transform()->localToWorldMatrix();
    item.transparent = true;
    item.pointSampling = true;
    item.sortingOrder = sprite->sortingOrder();
    item.layer = sprite->gameObject()->layer();
    item.order = order;
  }
  const auto& lightmaps = engine::LightmapSettings::Instance().lightmaps;
  for (engine::MeshFilter* filter : scene.FindObjectsOfType<engine::MeshFilter>()) {
    ++order;
    if (!filter->sharedMesh() || filter->sharedMesh()->triangles().empty()) continue;
    engine::GameObject* object = filter->gameObject();
    auto* renderer = object->GetComponent<engine::MeshRenderer>();
    // A filter whose object has no MeshRenderer is still drawn, on layer and transform alone; a
    // disabled renderer hides it.
    if (renderer && !renderer->enabled()) continue;
    DrawItem& item = Next(items, count);
    // This pointer and the item's share one MeshData, which lets the lightmap branch below add the
    // second coordinates after the item has its mesh.
    const std::shared_ptr<MeshData> mesh = MeshFor(filter->Id(), *filter->sharedMesh());
    item.mesh = mesh;
    item.shader = shader_names::kUnlit;
    item.model = filter->transform()->localToWorldMatrix();
    item.transparent = true;
    item.pointSampling = true;
    item.layer = object->layer();
    item.order = order;
    if (!renderer) continue;
    Dress(*renderer, item);
    const int index = renderer->lightmapIndex;
    // A negative index, one past the end of the list or an entry without a texture leaves the item
    // on the unlit shader.
    if (index >= 0 && static_cast<std::size_t>(index) < lightmaps.size()) {
      if (engine::Texture2D* map = lightmaps[static_cast<std::size_t>(index)].lightmapColor.Get()) {
        // The mesh's one set of texture coordinates serves the lightmap too.
        mesh->uv1 = mesh->uv0;
        item.shader = shader_names::kLightmapped;
        item.SetTexture("_Lightmap", map->texture());
        const auto& so = renderer->lightmapScaleOffset;
        item.SetVector("_Lightmap_ST", {so[0], so[1], so[2], so[3]});
      }
    }
  }
  for (auto* skinned : scene.FindObjectsOfType<engine::SkinnedMeshRenderer>()) {
    ++order;
    if (!skinned->enabled() || !skinned->sharedMesh()) continue;
    // Baked into one scratch mesh shared by all skinned renderers, so MeshFor has to copy it
    // before the next one is baked. The item then needs no joints.
    skinned->BakeMesh(skinnedMesh_);
    if (skinnedMesh_.triangles().empty()) continue;
    DrawItem& item = Next(items, count);
    item.mesh = MeshFor(skinned->Id(), skinnedMesh_);
    item.shader = shader_names::kUnlit;
    item.model = skinned->transform()->localToWorldMatrix();
    item.transparent = true;
    item.pointSampling = true;
    item.layer = skinned->gameObject()->layer();
    item.order = order;
    Dress(*skinned, item);
  }
  // Erasing returns the next entry, which keeps the loop valid. Entries of disabled or emptied
  // components go too, not just those of destroyed ones; an item still holding the shared pointer
  // keeps its mesh alive.
  for (auto it = meshes_.begin(); it != meshes_.end();)
    it = it->second.frame == frame_ ? std::next(it) : meshes_.erase(it);
  return count;
}

}  // namespace quill::render
