/*
 * Poses a mesh by its bones and turns the skin's fields to JSON and back. ReadFields keeps bone
 * paths as strings, and ResolvePaths turns them into handles on Awake or at the first bones() or
 * rootBone() call, whichever comes first. GetJointMatrices feeds Skinning::Apply for both bakes,
 * and bounds() builds on BakePositions. The const methods share mutable state (the pending paths
 * and the joints_ scratch array), so calls on one renderer must not overlap across threads.
 */
#include "engine/world/SkinnedMeshRenderer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/world/ObjectPaths.h"
#include "engine/world/SharedRefs.h"
#include "engine/world/Skinning.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(SkinnedMeshRenderer);

const std::vector<Handle<Transform>>& SkinnedMeshRenderer::bones() const {
  if (pathsPending_) ResolvePaths();
  return bones_;
}

void SkinnedMeshRenderer::SetBones(std::vector<Transform*> bones) {
  pathsPending_ = false;
  bonePaths_.clear();
  bones_.assign(bones.begin(), bones.end());
}

Transform* SkinnedMeshRenderer::rootBone() const {
  if (pathsPending_) ResolvePaths();
  return rootBone_.Get();
}

void SkinnedMeshRenderer::ResolvePaths() const {
  pathsPending_ = false;
  bones_.clear();
  for (const std::string& path : bonePaths_) {
    Transform* bone = ObjectPaths::Resolve(*transform(), path);
    if (!bone)
      LogWarning("SkinnedMeshRenderer on \"" + gameObject()->name() + "\": no bone at \"" + path +
                 "\"; that joint keeps its bind pose");
    // A missing bone still takes its slot, as a null handle. Bone weights name joints by index, so
    // skipping bone 2 would put bone 3 in its place.
    bones_.emplace_back(bone);
  }
  bonePaths_.clear();
  if (!rootBonePath_.empty()) rootBone_ = ObjectPaths::Resolve(*transform(), rootBonePath_);
  rootBonePath_.clear();
}

void SkinnedMeshRenderer::Awake() {
  if (pathsPending_) ResolvePaths();
}

void SkinnedMeshRenderer::GetJointMatrices(std::vector<Matrix4x4>& out) const {
  const std::vector<Handle<Transform>>& bs = bones();
  // The mesh's bindposes set the count, not the bone list: surplus bones are ignored, joints
  // without a bone get the identity, and no mesh gives an empty array.
  const std::size_t count = mesh_ ? mesh_->bindposes.size() : 0;
  out.resize(count);
  const Matrix4x4& toLocal = transform()->worldToLocalMatrix();
  for (std::size_t j = 0; j < count; ++j) {
    // The product applies right to left. With the renderer at x 5, a bone at x 7 and a bindpose
    // shifting by -2, a vertex at 3 goes to 1, then 8 in the world, then back to 3: unmoved, as in
    // the bind pose. With the bone at x 9 it ends at 5.
    const Transform* bone = j < bs.size() ? bs[j].Get() : nullptr;
    // A missing bone keeps the vertex where the bind pose put it.
    out[j] =
        bone ? toLocal * bone->localToWorldMatrix() * mesh_->bindposes[j] : Matrix4x4::Identity();
  }
}

void SkinnedMeshRenderer::BakePositions(std::vector<Vector3>& out) const {
  if (!mesh_) {
    out.clear();
    return;
  }
  GetJointMatrices(joints_);
  Skinning::Apply(*mesh_, joints_, out, nullptr);
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
  // out must not be the shared mesh itself, which is still read after this clears out.
  out.Clear();
  if (!mesh_) return;
  out = *mesh_;
  GetJointMatrices(joints_);
  Skinning::Apply(*mesh_, joints_, out.vertices, &out.normals);
  // Apply empties the normals when their count differs from the vertex count; the mesh's own are
  // then passed on unposed.
  if (out.normals.empty() && !mesh_->normals.empty()) out.normals = mesh_->normals;
  // The vertices are already posed, so keeping the skin data would let a second skinning apply the
  // pose twice.
  out.boneWeights.clear();
  out.bindposes.clear();
  out.RecalculateBounds();
}

Bounds SkinnedMeshRenderer::bounds() const {
  // Skins every vertex on each call, so the box follows the current pose but costs as much as a
  // bake.
  std::vector<Vector3> posed;
  BakePositions(posed);
  Bounds local;
  for (Vector3 p : posed) local.Encapsulate(p);
  return local.Transformed(transform()->localToWorldMatrix());
}

void SkinnedMeshRenderer::ReadFields(const nlohmann::json& fields) {
  Renderer::ReadFields(fields);
  if (fields.contains("mesh")) {
    if (!fields["mesh"].is_string()) throw std::invalid_argument("\"mesh\" must be a mesh key");
    const std::string key = fields["mesh"].get<std::string>();
    // The table holds weak references, so the key resolves only while something else still owns
    // the mesh; from here on this renderer is an owner too.
    mesh_ = SharedRefs::Instance().Find<Mesh>(key);
    if (!mesh_) throw std::invalid_argument("mesh \"" + key + "\" is not loaded");
  }
  if (fields.contains("bones")) {
    const nlohmann::json& list = fields["bones"];
    if (!list.is_array() || list.size() > kMaxJoints)
      throw std::invalid_argument("\"bones\" must be an array of at most " +
                                  std::to_string(kMaxJoints) + " paths");
    bonePaths_.clear();
    for (const auto& p : list) {
      if (!p.is_string()) throw std::invalid_argument("\"bones\" holds paths");
      bonePaths_.push_back(p.get<std::string>());
    }
    pathsPending_ = true;
  }
  if (fields.contains("rootBone")) {
    if (!fields["rootBone"].is_string()) throw std::invalid_argument("\"rootBone\" is a path");
    rootBonePath_ = fields["rootBone"].get<std::string>();
    pathsPending_ = true;
  }
}

nlohmann::json SkinnedMeshRenderer::WriteFields() const {
  nlohmann::json fields = Renderer::WriteFields();
  if (mesh_) fields["mesh"] = SharedRefs::Instance().Key(mesh_);
  if (pathsPending_) {
    // Not woken yet (the template's own fields being checked, say): the bones below may
    // not be built, so the paths are written as given rather than resolved too early.
    fields["bones"] = bonePaths_;
    if (!rootBonePath_.empty()) fields["rootBone"] = rootBonePath_;
    return fields;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const Handle<Transform>& b : bones()) {
    const Transform* bone = b.Get();
    // The placeholder keeps the entries after a lost bone at their joint index.
    list.push_back(bone ? ObjectPaths::Relative(*transform(), *bone) : std::string("?"));
  }
  fields["bones"] = list;
  if (const Transform* root = rootBone())
    fields["rootBone"] = ObjectPaths::Relative(*transform(), *root);
  return fields;
}

std::vector<std::string> SkinnedMeshRenderer::ExtraFieldNames() const {
  std::vector<std::string> names = Renderer::ExtraFieldNames();
  // "bones" is not listed because WriteFields writes it on both of its paths, even when the list
  // is empty.
  names.insert(names.end(), {"mesh", "rootBone"});
  return names;
}

}  // namespace quill::engine
