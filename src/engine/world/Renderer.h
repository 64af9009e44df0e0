#pragma once
// What every renderer of the world has (MeshRenderer, SkinnedMeshRenderer): its
// materials, one per sub-mesh, a property block over them, the sorting order among the
// world's renderers, and its part of the baked lighting (lightmap index, -1 for none, and
// scale-offset: scale x, scale y, offset x, offset y).
//
// sharedMaterials are shared with whoever else was given them. material() is the
// renderer's own copy of its first material, made on first use (and a default
// "Quill/Unlit" material first when it has none); later calls return the same copy.
// materials() does so for every slot. A renderer's property block is a copy that
// GetPropertyBlock reads out and SetPropertyBlock writes back.
//
// A walker draws each sub-mesh i with materials i (the last one for sub-meshes beyond
// them), the property block's values over the material's, and the object's
// localToWorldMatrix as model matrix.
//
// Fields: "materials": [material, ...] where each is a key (see SharedRefs) or an object
// {"shader": "Quill/Entity", "name": "...", "renderQueue": 2000, "colors": {"_Color":
// [r,g,b,a]}, "floats": {...}, "vectors": {...}, "textureOffsets": {"_MainTex": [x,y]},
// "textureScales": {...}}; "sortingOrder", "lightmapIndex", "lightmapScaleOffset".

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/world/Bounds.h"
#include "engine/world/Material.h"
#include "engine/world/MaterialPropertyBlock.h"

namespace quill::engine {

class Renderer : public Behaviour {
 public:
  int lightmapIndex = -1;
  std::array<float, 4> lightmapScaleOffset{1, 1, 0, 0};
  int sortingOrder = 0;

  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const noexcept {
    return materials_;
  }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // The first material, or nullptr.
  const std::shared_ptr<Material>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  Material& material();
  const std::vector<std::shared_ptr<Material>>& materials();
  // Whether slot i holds this renderer's own copy.
  bool HasMaterialInstance(std::size_t slot = 0) const;

  // The main texture of the first material (the texture a MeshRenderer was given before
  // renderers had materials); setting it sets that material's "_MainTex", making a
  // default material when there is none.
  std::shared_ptr<const Texture> texture() const;
  void SetTexture(std::shared_ptr<const Texture> texture);

  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }
  const MaterialPropertyBlock& propertyBlock() const noexcept { return block_; }

  // In world space; empty when there is nothing to draw.
  virtual Bounds bounds() const = 0;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
  // "materials", written only when there are some.
  std::vector<std::string> ExtraFieldNames() const override { return {"materials"}; }

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> instanced_;
  MaterialPropertyBlock block_;
};

}  // namespace quill::engine
