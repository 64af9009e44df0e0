#pragma once
// The part of a mesh renderer that baked lighting uses: which lightmap it reads (-1 for
// none) and the scale and offset of its part of it (scale x, scale y, offset x, offset y).

#include <array>

#include "engine/Component.h"

namespace quill::engine {

class MeshRenderer : public Component {
  QUILL_COMPONENT(MeshRenderer)

 public:
  int lightmapIndex = -1;
  std::array<float, 4> lightmapScaleOffset{1, 1, 0, 0};

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::engine
