/*
 * Registers the mesh renderer component and computes its world-space bounds from the MeshFilter on
 * the same game object, or default bounds without a mesh.
 */
#include "engine/MeshRenderer.h"

#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/world/MeshFilter.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshRenderer);

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = gameObject()->GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh()) return {};
  return filter->sharedMesh()->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace quill::engine
