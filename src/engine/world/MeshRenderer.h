#pragma once
// Draws its object's MeshFilter in the world with its materials (world/Renderer.h: the
// first material's main texture is the texture over it; none: vertex colours alone), in
// its sorting order among the world's renderers. Baked lighting reads which lightmap it
// uses (-1 for none) and the scale and offset of its part of it (scale x, scale y,
// offset x, offset y).

#include "engine/world/Renderer.h"

namespace quill::engine {

class MeshRenderer : public Renderer {
  QUILL_COMPONENT(MeshRenderer)

 public:
  // The MeshFilter's mesh bounds moved into the world.
  Bounds bounds() const override;
};

}  // namespace quill::engine
