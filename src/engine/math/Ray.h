#pragma once
// A half line from an origin along a direction (kept unit length).

#include "engine/math/Vector3.h"

namespace quill::engine {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();

  constexpr Ray() = default;
  Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Where a ray meets the plane through `point` with normal `normal`: the distance along
// the ray, or false when the ray runs parallel to the plane or the plane lies behind it.
inline bool IntersectPlane(const Ray& ray, Vector3 point, Vector3 normal, float& distance) {
  float facing = Vector3::Dot(ray.direction, normal);
  if (facing > -1e-6f && facing < 1e-6f) return false;
  distance = Vector3::Dot(point - ray.origin, normal) / facing;
  return distance >= 0;
}

}  // namespace quill::engine
