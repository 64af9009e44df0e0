/*
 * Answers where the object's mesh lies in the world, by moving the bounds stored in its
 * MeshFilter's mesh through the object's matrix.
 */
#include "engine/world/MeshRenderer.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/MeshFilter.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshRenderer);

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = gameObject()->GetComponent<MeshFilter>();
  // Without a mesh the bounds are default ones.
  if (!filter || !filter->sharedMesh()) return {};
  return filter->sharedMesh()->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace quill::engine
