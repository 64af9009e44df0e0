#pragma once
// Draws its object's MeshFilter in the world: the texture over it (none: vertex colours
// alone) and its sorting order among the world's renderers. Baked lighting reads which
// lightmap it uses (-1 for none) and the scale and offset of its part of it (scale x,
// scale y, offset x, offset y).

#include <array>
#include <memory>

#include "engine/assets/Sprite.h"
#include "engine/scene/Component.h"

namespace quill::engine {

class MeshRenderer : public Component {
  QUILL_COMPONENT(MeshRenderer)

 public:
  int lightmapIndex = -1;
  std::array<float, 4> lightmapScaleOffset{1, 1, 0, 0};
  std::shared_ptr<const Texture> texture;
  int sortingOrder = 0;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::engine
