/*
 * Registers the mesh renderer and reads and writes its lightmap and sorting fields; the texture is
 * in neither.
 */
#include "engine/components/MeshRenderer.h"

#include <nlohmann/json.hpp>

#include "engine/scene/ComponentRegistry.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::ReadFields(const nlohmann::json& fields) {
  // A missing index or order resets to its default, whereas a missing scale and offset keeps the
  // current value.
  lightmapIndex = fields.value("lightmapIndex", -1);
  sortingOrder = fields.value("sortingOrder", 0);
  if (fields.contains("lightmapScaleOffset"))
    lightmapScaleOffset = fields["lightmapScaleOffset"].get<std::array<float, 4>>();
}

nlohmann::json MeshRenderer::WriteFields() const {
  return {{"lightmapIndex", lightmapIndex},
          {"lightmapScaleOffset", lightmapScaleOffset},
          {"sortingOrder", sortingOrder}};
}

}  // namespace quill::engine
