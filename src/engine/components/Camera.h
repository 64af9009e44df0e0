#pragma once
// A view of the scene from its object's position and rotation (scale is ignored), looking
// along the object's forward axis with y up. It maps between three spaces:
//   world     scene coordinates;
//   viewport  (0, 0) at the lower left of the camera's rectangle, (1, 1) at its upper right,
//             z the distance in front of the camera (along its forward axis);
//   screen    pixels, (0, 0) at the lower left of the screen, z as for the viewport.
// Perspective cameras see a vertical field of view; orthographic ones see a box whose
// height is twice `orthographicSize`. The width follows from the aspect of the camera's
// pixel rectangle. Renderers draw cameras by `depth` (lower first) and skip objects whose
// layer is not in the culling mask.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace quill::engine {

class GameObject;

// What a camera clears of its rectangle before it draws: colour and depth (with its
// background colour; a fully transparent one leaves the colour below, as cameras drawn
// over others want), depth only, or nothing.
enum class CameraClearFlags { kSolidColor = 2, kDepth = 3, kNothing = 4 };

class Camera : public Behaviour {
  QUILL_COMPONENT(Camera)

  static constexpr std::uint32_t kEverything = 0xFFFFFFFFu;

  // The camera the scene marks as its main one: the first active and enabled camera, in
  // scene order, whose `isMain` is set; nullptr when there is none.
  static Camera* main();
  // Every active and enabled camera, in drawing order (depth, then scene order).
  static std::vector<Camera*> allCameras();
  // The mask of the named layers. A name no layer has is left out, with a warning.
  static std::uint32_t LayerMask(const std::vector<std::string>& layerNames);

  // Settings. Out-of-range values are brought into range: the field of view into
  // [0.00001, 179] degrees, the orthographic size above zero, the near plane above zero for
  // a perspective view (an orthographic box may start behind the camera: -15 to 15), the
  // far plane beyond the near one, the viewport rectangle into (0, 0, 1, 1). The planes
  // are kept as given and brought into range as the projection reads them, so switching
  // to perspective and back keeps an orthographic near plane of -15.
  bool orthographic() const noexcept { return orthographic_; }
  void SetOrthographic(bool value) noexcept { orthographic_ = value; }
  float orthographicSize() const noexcept { return orthographicSize_; }
  void SetOrthographicSize(float halfHeight);
  float fieldOfView() const noexcept { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  float nearClipPlane() const noexcept;
  float farClipPlane() const noexcept;
  void SetClipPlanes(float nearPlane, float farPlane);
  float depth() const noexcept { return depth_; }
  void SetDepth(float value) noexcept { depth_ = value; }
  std::uint32_t cullingMask() const noexcept { return cullingMask_; }
  void SetCullingMask(std::uint32_t mask) noexcept { cullingMask_ = mask; }
  void SetCullingMask(const std::vector<std::string>& layerNames) {
    cullingMask_ = LayerMask(layerNames);
  }
  CameraClearFlags clearFlags() const noexcept { return clearFlags_; }
  void SetClearFlags(CameraClearFlags value) noexcept { clearFlags_ = value; }
  Color backgroundColor() const noexcept { return backgroundColor_; }
  void SetBackgroundColor(const Color& value) noexcept { backgroundColor_ = value; }
  // The part of the screen the camera draws to, in viewport units of the screen.
  Rect rect() const noexcept { return rect_; }
  void SetRect(const Rect& normalized);
  bool isMain() const noexcept { return isMain_; }
  void SetMain(bool value) noexcept { isMain_ = value; }

  // The camera's rectangle in screen pixels, and its width over its height (1 for an
  // empty rectangle).
  Rect pixelRect() const;
  float aspect() const;
  bool SeesLayer(int layer) const noexcept {
    return layer >= 0 && layer < 32 && ((cullingMask_ >> layer) & 1u) != 0;
  }
  // An active object is drawn by this camera when its layer is in the culling mask.
  bool Sees(const GameObject& object) const;

  // World to view space: x right, y up, z forward (the distance in front of the camera).
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // The ray from the near plane through a screen point (z is ignored).
  Ray ScreenPointToRay(Vector2 screen) const;
  Ray ViewportPointToRay(Vector2 viewport) const;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  // Half the view's width and height at a distance of 1 (perspective) or at any distance
  // (orthographic).
  Vector2 HalfExtents(float distance) const;

  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float near_ = 0.3f;
  float far_ = 1000;
  float depth_ = 0;
  std::uint32_t cullingMask_ = kEverything;
  CameraClearFlags clearFlags_ = CameraClearFlags::kSolidColor;
  Color backgroundColor_{0.19f, 0.3f, 0.47f, 0};
  Rect rect_{0, 0, 1, 1};
  bool isMain_ = false;
};

}  // namespace quill::engine
