/*
 * Turns a screen point into a ray, meets it with the plane through the rectangle's pivot facing
 * along its forward axis, and converts the hit to local space. The point may lie outside the
 * rectangle, and `local` is written only on success.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/components/Camera.h"
#include "engine/math/Ray.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* camera,
                                                              Vector2& local) {
  const Transform& t = *rect.transform();
  Vector3 planePoint = t.position();
  Vector3 normal = t.rotation() * Vector3::forward();
  float distance = 0;
  Vector3 hit;
  if (camera) {
    Ray ray = camera->ScreenPointToRay(screen);
    if (!IntersectPlane(ray, planePoint, normal, distance)) return false;
    hit = ray.GetPoint(distance);
  } else {
    // The straight ray meets the plane in front of the screen or behind it alike: a
    // screen canvas has no eye point.
    Ray ray({screen.x, screen.y, 0}, Vector3::forward());
    float facing = Vector3::Dot(ray.direction, normal);
    // A ray almost parallel to the plane would make the division below blow up. Otherwise, for an
    // unrotated plane at z 5, facing is 1 and screen point (300, 200) hits (300, 200, 5).
    if (facing > -1e-6f && facing < 1e-6f) return false;
    distance = Vector3::Dot(planePoint - ray.origin, normal) / facing;
    hit = ray.GetPoint(distance);
  }
  Vector3 inRect = t.InverseTransformPoint(hit);
  local = {inRect.x, inRect.y};
  return true;
}

}  // namespace quill::engine::ui
