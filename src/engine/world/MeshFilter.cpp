/*
 * Holds a mesh as given until something asks to edit it, then swaps in a private copy, and carries
 * the mesh through JSON fields as its SharedRefs key.
 */
#include "engine/world/MeshFilter.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/world/SharedRefs.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshFilter);

Mesh& MeshFilter::mesh() {
  // Copied on the first call only; own_ keeps later calls on that copy until SetSharedMesh clears
  // it.
  if (!own_) {
    mesh_ = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
    own_ = true;
  }
  return *mesh_;
}

void MeshFilter::ReadFields(const nlohmann::json& fields) {
  if (!fields.contains("mesh")) return;
  if (!fields["mesh"].is_string()) throw std::invalid_argument("\"mesh\" must be a mesh key");
  const std::string key = fields["mesh"].get<std::string>();
  auto mesh = SharedRefs::Instance().Find<Mesh>(key);
  // Thrown before SetSharedMesh, so a bad key leaves the current mesh in place.
  if (!mesh) throw std::invalid_argument("mesh \"" + key + "\" is not loaded");
  SetSharedMesh(std::move(mesh));
}

nlohmann::json MeshFilter::WriteFields() const {
  nlohmann::json fields = nlohmann::json::object();
  if (mesh_) fields["mesh"] = SharedRefs::Instance().Key(mesh_);
  return fields;
}

}  // namespace quill::engine
