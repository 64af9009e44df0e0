#pragma once
// A component that edits the meshes of the graphic on its object after the graphic filled
// them (letter spacing, gradients, outlines are such modifiers). A modifier that changes
// its settings calls SetGraphicDirty so that the mesh is built again.

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/MeshBuilder.h"

namespace quill::engine::ui {

class MeshModifier : public Behaviour {
 public:
  virtual void ModifyMesh(MeshBuilder& mesh) = 0;

  void OnEnable() override { SetGraphicDirty(); }
  void OnDisable() override { SetGraphicDirty(); }

 protected:
  void SetGraphicDirty() {
    if (Graphic* graphic = gameObject()->GetComponent<Graphic>()) graphic->SetVerticesDirty();
  }
};

}  // namespace quill::engine::ui
