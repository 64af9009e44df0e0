/*
 * Keeps a camera's settings in usable ranges and turns them into conversions between world,
 * viewport and screen space. Viewport space is the hub: world-to-screen conversions and screen
 * rays are built from a viewport step and a pixel rectangle step. The perspective and orthographic
 * cases share one path, differing mainly in how HalfExtents treats distance. Loading passes sizes,
 * planes and rectangle through the same setters as code does, so the projection can divide by
 * them.
 */
#include "engine/components/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayerNames.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(Camera);

namespace {

constexpr float kMinFieldOfView = 0.00001f;
constexpr float kMaxFieldOfView = 179.0f;
constexpr float kMinExtent = 1e-6f;

// Runs before std::clamp and std::max in the setters, because a NaN compares false with both
// limits and would pass through a clamp unchanged.
float Finite(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

// A depth of exactly zero has no perspective projection; keep the sign of the side it
// came from so that points just behind the camera stay mirrored, as they are a hair away.
float NonZero(float value) {
  if (std::fabs(value) >= kMinExtent) return value;
  // signbit also tells -0.0 from 0.0, which a test for less than zero would not.
  return std::signbit(value) ? -kMinExtent : kMinExtent;
}

std::uint32_t MaskFromJson(const nlohmann::json& value) {
  // Reads 64 bits with sign and keeps the low 32, so both -1 and 4294967295 mean every layer. The
  // second is the form WriteFields gives a full mask.
  if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
  if (!value.is_array())
    throw std::invalid_argument(
        "field \"cullingMask\" must be a list of layer names or a number of layer bits");
  std::vector<std::string> names;
  for (const auto& item : value) {
    if (!item.is_string())
      throw std::invalid_argument("field \"cullingMask\" lists layer names, not other values");
    names.push_back(item.get<std::string>());
  }
  return Camera::LayerMask(names);
}

CameraClearFlags ClearFlagsFromJson(const nlohmann::json& value) {
  static constexpr std::pair<const char*, CameraClearFlags> kNames[] = {
      {"SolidColor", CameraClearFlags::kSolidColor},
      {"Depth", CameraClearFlags::kDepth},
      {"Nothing", CameraClearFlags::kNothing}};
  // A value that is not a string ends at the same exception as an unknown name.
  if (value.is_string())
    for (const auto& [name, flags] : kNames)
      if (value.get<std::string>() == name) return flags;
  throw std::invalid_argument("field \"clearFlags\" is \"SolidColor\", \"Depth\" or \"Nothing\"");
}

const char* ClearFlagsName(CameraClearFlags flags) {
  switch (flags) {
    case CameraClearFlags::kDepth:
      return "Depth";
    case CameraClearFlags::kNothing:
      return "Nothing";
    case CameraClearFlags::kSolidColor:
      break;
  }
  // Outside the switch, so that a value cast from some other number still gets a name that
  // ClearFlagsFromJson can read.
  return "SolidColor";
}

}  // namespace

Camera* Camera::main() {
  for (Camera* camera : World::Current().scene().FindObjectsOfType<Camera>()) {
    if (camera->isMain_ && camera->isActiveAndEnabled()) return camera;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras;
  for (Camera* camera : World::Current().scene().FindObjectsOfType<Camera>()) {
    if (camera->isActiveAndEnabled()) cameras.push_back(camera);
  }
  // The sort must be stable: cameras of equal depth keep the order in which the scene listed them.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth_ < b->depth_; });
  return cameras;
}

std::uint32_t Camera::LayerMask(const std::vector<std::string>& layerNames) {
  std::uint32_t mask = 0;
  for (const std::string& name : layerNames) {
    int layer = LayerNames::Instance().NameToLayer(name);
    // A negative layer must not reach the shift below, where it would be undefined behaviour.
    if (layer < 0) {
      LogWarning("Camera: no layer is named \"" + name + "\"; the culling mask leaves it out");
      continue;
    }
    mask |= 1u << layer;
  }
  return mask;
}

void Camera::SetOrthographicSize(float halfHeight) {
  halfHeight = Finite(halfHeight, 5);
  // A negative size counts by its magnitude, so -5 becomes 5. Zero becomes 1e-6 because
  // WorldToViewportPoint divides by the half height.
  orthographicSize_ = std::max(std::fabs(halfHeight), kMinExtent);
}

void Camera::SetFieldOfView(float degrees) {
  // The limits keep the half angle above 0 and below 90 degrees, where its tangent is positive and
  // finite.
  fieldOfView_ = std::clamp(Finite(degrees, 60), kMinFieldOfView, kMaxFieldOfView);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  // Only non-finite values are replaced here; the getters apply the ordering and the perspective
  // limit on each read.
  near_ = Finite(nearPlane, 0.3f);
  far_ = Finite(farPlane, 1000);
}

float Camera::nearClipPlane() const noexcept {
  // With near_ at -15 an orthographic camera reads -15 and a perspective one 1e-6.
  return orthographic_ ? near_ : std::max(near_, kMinExtent);
}

float Camera::farClipPlane() const noexcept {
  return std::max(far_, nearClipPlane() + kMinExtent);
}

void Camera::SetRect(const Rect& normalized) {
  float x0 = std::clamp(Finite(normalized.x, 0), 0.0f, 1.0f);
  float y0 = std::clamp(Finite(normalized.y, 0), 0.0f, 1.0f);
  // Clamps edges rather than the width, so a rectangle partly off screen is cut, not shifted:
  // edges at -0.25 and 0.5 give x 0 and width 0.5. Using x0 as the lower limit keeps the width
  // from going negative.
  float x1 = std::clamp(Finite(normalized.xMax(), 1), x0, 1.0f);
  float y1 = std::clamp(Finite(normalized.yMax(), 1), y0, 1.0f);
  rect_ = {x0, y0, x1 - x0, y1 - y0};
}

Rect Camera::pixelRect() const {
  // Computed from the current screen size on each call, so a resize needs no update here. On an
  // 800 by 600 screen, {0.5, 0, 0.5, 1} gives {400, 0, 400, 600}.
  const Screen& screen = world().screen();
  auto w = static_cast<float>(screen.width);
  auto h = static_cast<float>(screen.height);
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

float Camera::aspect() const {
  Rect pixels = pixelRect();
  return pixels.width > 0 && pixels.height > 0 ? pixels.width / pixels.height : 1.0f;
}

bool Camera::Sees(const GameObject& object) const {
  return object.activeInHierarchy() && SeesLayer(object.layer());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // Derived from the opposite matrix so that the two always agree; its unit scale means a
  // zero-scaled object does not make it singular.
  return cameraToWorldMatrix().InverseAffine();
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one());
}

Vector2 Camera::HalfExtents(float distance) const {
  // Dividing by 360 instead of 180 converts to radians and halves the angle at once: 60 degrees at
  // distance 1 gives tan(30°), about 0.577. An orthographic view ignores the distance.
  float halfHeight = orthographic_
                         ? orthographicSize_
                         : distance * std::tan(fieldOfView_ * std::numbers::pi_v<float> / 360.0f);
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Transform& t = *transform();
  Vector3 view = Quaternion::Inverse(t.rotation()) * (world - t.position());
  Vector2 half = HalfExtents(1);
  // The extents are taken at distance 1 and scaled by depth here. With a 90 degree field of view,
  // half.y is 1, so a point 2 up and 4 ahead lands at 0.5 + 0.5 * 2 / 4 = 0.75. The returned z is
  // the true depth, not the adjusted divisor.
  float scale = orthographic_ ? 1.0f : NonZero(view.z);
  return {0.5f + 0.5f * view.x / (scale * half.x), 0.5f + 0.5f * view.y / (scale * half.y), view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  // Inverse of WorldToViewportPoint: at 90 degrees, y 0.75 and z 4 give 0.25 * 2 * 4 = 2 up. In
  // perspective, z 0 makes the extents zero, so every such point maps to the camera's position.
  Vector2 half = HalfExtents(viewport.z);
  Vector3 view{(viewport.x - 0.5f) * 2.0f * half.x, (viewport.y - 0.5f) * 2.0f * half.y,
               viewport.z};
  Transform& t = *transform();
  return t.position() + t.rotation() * view;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  Rect pixels = pixelRect();
  // An empty rectangle divides by 1, which keeps the result finite.
  float w = pixels.width > 0 ? pixels.width : 1.0f;
  float h = pixels.height > 0 ? pixels.height : 1.0f;
  return {(screen.x - pixels.x) / w, (screen.y - pixels.y) / h, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  Rect pixels = pixelRect();
  return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  // nearClipPlane() rather than near_, since a perspective near plane of zero would put this point
  // on the camera and leave the ray below without a direction.
  Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane()});
  // Orthographic rays are parallel; perspective rays fan out from the camera's position.
  if (orthographic_) return Ray(onNear, transform()->forward());
  return Ray(onNear, onNear - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  // The zero depth is a placeholder; ViewportPointToRay sets its own from the near plane.
  Vector3 viewport = ScreenToViewportPoint({screen.x, screen.y, 0});
  return ViewportPointToRay({viewport.x, viewport.y});
}

void Camera::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "orthographic", orthographic_);
  // Read into a local and stored by the setter, so loaded values obey the same limits as values
  // set from code. Fields are applied in turn: an exception from a later one leaves the earlier
  // ones changed.
  float size = orthographicSize_;
  FieldValues::Read(f, "orthographicSize", size);
  SetOrthographicSize(size);
  float fov = fieldOfView_;
  FieldValues::Read(f, "fieldOfView", fov);
  SetFieldOfView(fov);
  float nearPlane = near_;
  float farPlane = far_;
  FieldValues::Read(f, "nearClipPlane", nearPlane);
  FieldValues::Read(f, "farClipPlane", farPlane);
  SetClipPlanes(nearPlane, farPlane);
  FieldValues::Read(f, "depth", depth_);
  // Without the key the current mask stays; the clear flags and rectangle below work the same way.
  if (auto it = f.find("cullingMask"); it != f.end()) cullingMask_ = MaskFromJson(*it);
  FieldValues::Read(f, "backgroundColor", backgroundColor_);
  if (auto it = f.find("clearFlags"); it != f.end()) clearFlags_ = ClearFlagsFromJson(*it);
  if (auto it = f.find("rect"); it != f.end()) {
    if (!it->is_array() || it->size() != 4)
      throw std::invalid_argument("field \"rect\" must be [x, y, width, height]");
    SetRect({FieldValues::Number((*it)[0], "rect"), FieldValues::Number((*it)[1], "rect"),
             FieldValues::Number((*it)[2], "rect"), FieldValues::Number((*it)[3], "rect")});
  }
  FieldValues::Read(f, "main", isMain_);
}

nlohmann::json Camera::WriteFields() const {
  // Writes the planes as stored, not as the getters limit them, so a perspective camera holding a
  // near plane of -15 saves and reloads it.
  return {{"orthographic", orthographic_},
          {"orthographicSize", orthographicSize_},
          {"fieldOfView", fieldOfView_},
          {"nearClipPlane", near_},
          {"farClipPlane", far_},
          {"depth", depth_},
          {"cullingMask", cullingMask_},
          {"clearFlags", ClearFlagsName(clearFlags_)},
          {"backgroundColor", FieldValues::Write(backgroundColor_)},
          {"rect", nlohmann::json::array({rect_.x, rect_.y, rect_.width, rect_.height})},
          {"main", isMain_}};
}

}  // namespace quill::engine
