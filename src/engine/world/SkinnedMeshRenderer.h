#pragma once
// A mesh that follows the bones of its skin: bone i is the scene object of joint i (the
// mesh's boneWeights name joints by index, its bindposes take mesh space to each joint's
// space at bind time). Bones are ordinary Transforms, moved by animation or code.
//
// For drawing on the GPU, GetJointMatrices gives one matrix a joint, in this renderer's
// own local space: worldToLocal(renderer) x bone.localToWorld x bindpose. Skinned with
// them, a vertex is in the renderer's local space, so the walker uses the object's
// localToWorldMatrix as model matrix like for any renderer. A bone that is gone counts as
// its bind pose. BakeMesh skins on the CPU with the same matrices (hit tests, bounds,
// tests).
//
// Fields: "mesh" (a mesh key), "bones": [path, ...] and "rootBone": path, each relative
// to this object (ObjectPaths: "../Armature/Hip"), resolved when the object wakes, plus
// the fields of every Renderer.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/world/Mesh.h"
#include "engine/world/Renderer.h"

namespace quill::engine {

class SkinnedMeshRenderer : public Renderer {
  QUILL_COMPONENT(SkinnedMeshRenderer)

 public:
  static constexpr std::size_t kMaxJoints = 1024;

  const std::shared_ptr<Mesh>& sharedMesh() const noexcept { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  // The bones, resolving their paths first if the object has not woken yet.
  const std::vector<Handle<Transform>>& bones() const;
  void SetBones(std::vector<Transform*> bones);
  Transform* rootBone() const;
  void SetRootBone(Transform* bone) { rootBone_ = bone; }

  void GetJointMatrices(std::vector<Matrix4x4>& out) const;
  // The posed mesh in this renderer's local space: positions and normals skinned, the
  // other arrays and the triangles copied.
  void BakeMesh(Mesh& out) const;
  // The posed vertices alone, into a reused array (no allocation once it is large enough).
  void BakePositions(std::vector<Vector3>& out) const;
  // The posed mesh's box in the world.
  Bounds bounds() const override;

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
  // Renderer's, and "mesh" and "rootBone", written only when set.
  std::vector<std::string> ExtraFieldNames() const override;

 private:
  void ResolvePaths() const;

  std::shared_ptr<Mesh> mesh_;
  mutable std::vector<Handle<Transform>> bones_;
  mutable Handle<Transform> rootBone_;
  mutable std::vector<std::string> bonePaths_;  // waiting to be resolved
  mutable std::string rootBonePath_;
  mutable bool pathsPending_ = false;
  mutable std::vector<Matrix4x4> joints_;  // scratch
};

}  // namespace quill::engine
