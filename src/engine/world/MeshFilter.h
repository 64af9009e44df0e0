#pragma once
// The mesh of its object, drawn by the object's MeshRenderer (or, without one, untextured
// in sorting order 0). sharedMesh is the mesh as given, shared with every other filter
// given it (the parts of one model share its meshes); mesh() is the filter's own copy,
// made on first use, so that editing it changes this object alone (an empty new mesh when
// there is none).
//
// Field: "mesh": the key of a loaded mesh (SharedRefs), as model templates and copies of
// live objects carry it.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/world/Mesh.h"

namespace quill::engine {

class MeshFilter : public Component {
  QUILL_COMPONENT(MeshFilter)

 public:
  const std::shared_ptr<Mesh>& sharedMesh() const noexcept { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    own_ = false;
  }
  Mesh& mesh();
  bool HasOwnMesh() const noexcept { return own_; }

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
  // "mesh", written only when there is one.
  std::vector<std::string> ExtraFieldNames() const override { return {"mesh"}; }

 private:
  std::shared_ptr<Mesh> mesh_;
  bool own_ = false;
};

}  // namespace quill::engine
