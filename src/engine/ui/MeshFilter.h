#pragma once
// A mesh in the world, in its object's local space: vertices with colour and texture
// coordinates, and triangles (the effects that build meshes, such as lightning, fill it).
// The object's MeshRenderer says which texture covers it and in which sorting order it is
// drawn; without a MeshRenderer it is drawn untextured in sorting order 0.

#include "engine/scene/Component.h"
#include "engine/ui/MeshBuilder.h"

namespace quill::engine::ui {

class MeshFilter : public Component {
  QUILL_COMPONENT(MeshFilter)

  MeshBuilder& mesh() noexcept { return mesh_; }
  const MeshBuilder& mesh() const noexcept { return mesh_; }

 private:
  MeshBuilder mesh_;
};

}  // namespace quill::engine::ui
