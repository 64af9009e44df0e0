#pragma once
// Turns the engine's scene into what the world pass draws: each active camera (in drawing
// order) into a camera view, and each renderer into a draw item. Today's renderers are
// sprites standing in the world (SpriteRenderer), meshes (MeshFilter, with the texture,
// sorting order and lightmap of its object's MeshRenderer) and skinned meshes
// (SkinnedMeshRenderer, posed on the CPU); all keep the look they had before materials:
// unlit, blended, drawn back to front by sorting order, their pictures read texel by
// texel, a renderer's first material giving only its colour (times the property block's
// "_Tex_Color" where the shader has one) and its main texture's offset and scale. A
// MeshRenderer with a lightmap index reads that lightmap of the engine's lightmap list
// through the lightmapped shader. README.md says what the walker does with materials and
// skinned renderers.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/MeshBuilder.h"
#include "engine/world/Mesh.h"
#include "render/DrawItem.h"
#include "render/WorldPass.h"

namespace quill::engine {
class Camera;
class Renderer;
class Scene;
}  // namespace quill::engine

namespace quill::render {

class SceneWalker {
 public:
  // The cameras as views of a target of `width` x `height` pixels.
  static void Cameras(int width, int height, std::vector<CameraView>& out);
  static CameraView View(const engine::Camera& camera, int width, int height);
  // GL's clip space of the camera's view (x right, y up, z forward).
  static engine::Matrix4x4 Projection(const engine::Camera& camera);

  // Fills draw items from `items[count]` on (reusing the slots already there) and
  // returns the new count.
  std::size_t Walk(engine::Scene& scene, std::vector<DrawItem>& items, std::size_t count);

 private:
  // One slot, its lists kept for reuse.
  static DrawItem& Next(std::vector<DrawItem>& items, std::size_t& count);
  std::shared_ptr<MeshData> MeshFor(engine::ObjectId owner, const engine::ui::MeshBuilder& mesh);
  std::shared_ptr<MeshData> MeshFor(engine::ObjectId owner, const engine::Mesh& mesh);
  // A world renderer's texture, first material and sorting order onto its item.
  static void Dress(const engine::Renderer& renderer, DrawItem& item);

  // Meshes of the scene's MeshFilters, skinned renderers and sprites, by their component, copied
  // anew each frame; those of components gone are dropped.
  struct Kept {
    std::shared_ptr<MeshData> mesh;
    std::uint64_t frame = 0;
  };
  std::unordered_map<engine::ObjectId, Kept> meshes_;
  std::uint64_t frame_ = 0;
  engine::ui::MeshBuilder spriteMesh_;
  engine::Mesh skinnedMesh_;
};

}  // namespace quill::render
