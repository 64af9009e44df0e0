#pragma once
// A height-map terrain: a square grid of heights (0 to 1, rows along z, each row along x)
// stretched over size (x, height, z) from the object's position, and its lightmap part.
//
// Template fields: {"heightmapResolution": n, "size": [x, y, z], "heights": [n*n numbers],
// "lightmapIndex": i, "lightmapScaleOffset": [sx, sy, ox, oy]}

#include <array>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace quill::engine {

class Terrain : public Component {
  QUILL_COMPONENT(Terrain)

 public:
  static constexpr int kMaxResolution = 4097;

  int lightmapIndex = -1;
  std::array<float, 4> lightmapScaleOffset{1, 1, 0, 0};

  // Throws std::invalid_argument unless heights has resolution * resolution values.
  void SetHeights(int resolution, Vector3 size, std::vector<float> heights);
  int heightmapResolution() const noexcept { return resolution_; }
  Vector3 size() const noexcept { return size_; }

  // The height at the world point's x and z, measured from the terrain's own position,
  // interpolated between grid points; points outside take the nearest edge.
  float SampleHeight(Vector3 worldPosition) const;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  int resolution_ = 0;
  Vector3 size_{1, 1, 1};
  std::vector<float> heights_;
};

}  // namespace quill::engine
