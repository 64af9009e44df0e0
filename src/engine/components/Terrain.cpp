/*
 * Stores a checked height grid and samples it by bilinear interpolation. SetHeights is the one way
 * in, also for loaded fields, so SampleHeight can index the grid relying on its size. Until
 * heights are set, the resolution is 0, sampling returns 0 and saving leaves the grid out.
 */
#include "engine/components/Terrain.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(Terrain);

void Terrain::SetHeights(int resolution, Vector3 size, std::vector<float> heights) {
  if (resolution < 2 || resolution > kMaxResolution)
    throw std::invalid_argument("a terrain's resolution is between 2 and " +
                                std::to_string(kMaxResolution));
  if (heights.size() != static_cast<std::size_t>(resolution) * resolution)
    throw std::invalid_argument("a terrain needs resolution * resolution heights");
  // Written as !(x > 0) so that NaN is refused too. The height scale need only be finite.
  if (!(size.x > 0) || !(size.z > 0) || !std::isfinite(size.y))
    throw std::invalid_argument("a terrain's size must be positive");
  // Assigned after all the checks, so a refused call leaves the previous terrain intact.
  resolution_ = resolution;
  size_ = size;
  heights_ = std::move(heights);
}

float Terrain::SampleHeight(Vector3 worldPosition) const {
  if (resolution_ < 2) return 0;
  // Only the position counts; the object's rotation and scale do not affect the sample.
  Vector3 origin = transform()->position();
  const float cells = static_cast<float>(resolution_ - 1);
  float fx = std::clamp((worldPosition.x - origin.x) / size_.x, 0.0f, 1.0f) * cells;
  float fz = std::clamp((worldPosition.z - origin.z) / size_.z, 0.0f, 1.0f) * cells;
  // Must precede the casts below, since converting NaN to int is undefined.
  if (std::isnan(fx) || std::isnan(fz)) return 0;
  // Stops at the last cell so that x0 + 1 stays in the grid. With resolution 3, the far edge gives
  // fx 2, x0 1 and tx 1, which reads column 2 exactly.
  int x0 = std::min(static_cast<int>(fx), resolution_ - 2);
  int z0 = std::min(static_cast<int>(fz), resolution_ - 2);
  float tx = fx - x0;
  float tz = fz - z0;
  auto at = [this](int x, int z) {
    return heights_[static_cast<std::size_t>(z) * resolution_ + x];
  };
  float low = at(x0, z0) * (1 - tx) + at(x0 + 1, z0) * tx;
  float high = at(x0, z0 + 1) * (1 - tx) + at(x0 + 1, z0 + 1) * tx;
  return (low * (1 - tz) + high * tz) * size_.y;
}

void Terrain::ReadFields(const nlohmann::json& fields) {
  lightmapIndex = fields.value("lightmapIndex", -1);
  if (fields.contains("lightmapScaleOffset"))
    lightmapScaleOffset = fields["lightmapScaleOffset"].get<std::array<float, 4>>();
  // The size and resolution are read only along with heights; a missing resolution becomes 0,
  // which SetHeights refuses.
  if (fields.contains("heights")) {
    auto size = fields.value("size", std::array<float, 3>{1, 1, 1});
    SetHeights(fields.value("heightmapResolution", 0), Vector3{size[0], size[1], size[2]},
               fields["heights"].get<std::vector<float>>());
  }
}

nlohmann::json Terrain::WriteFields() const {
  nlohmann::json fields = {{"lightmapIndex", lightmapIndex},
                           {"lightmapScaleOffset", lightmapScaleOffset}};
  if (resolution_ >= 2) {
    fields["heightmapResolution"] = resolution_;
    fields["size"] = {size_.x, size_.y, size_.z};
    fields["heights"] = heights_;
  }
  return fields;
}

}  // namespace quill::engine
