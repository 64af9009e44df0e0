/*
 * Positions, turns, scales and lays out scene objects and UI rectangles, given a pointer to a game
 * object or to one of its components. ObjectOf reduces either to its game object, and TransformOf
 * and NeedRect build on it and throw when something is missing, while RectOf answers with null.
 * That choice decides how a method fails: the GameUtilsTransform setters mostly throw, and many in
 * LuaExtensions quietly do nothing. Further methods copy UI templates, animate text labels through
 * the tween manager, and map world points into UI rectangles.
 */
#include "util/GameUtilsTransform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/components/BoxCollider.h"
#include "engine/components/Camera.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerNames.h"
#include "engine/templates/Instantiate.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/WindowMgr.h"

namespace quill::util {

namespace {
// Gives null both for a null target and for an object that is neither a game object nor a
// component; callers do not tell the two apart.
engine::GameObject* ObjectOf(engine::Object* target) {
  if (!target) return nullptr;
  if (auto* go = dynamic_cast<engine::GameObject*>(target)) return go;
  if (auto* c = dynamic_cast<engine::Component*>(target)) return c->gameObject();
  return nullptr;
}
engine::ui::RectTransform* RectOf(engine::Object* target) {
  engine::GameObject* go = ObjectOf(target);
  return go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
}
engine::ui::RectTransform& NeedRect(engine::Object* target, const char* operation) {
  // TransformOf throws first for a null target, so ObjectOf(target) in the message below cannot be
  // null. The two failures thus have different texts.
  engine::ui::RectTransform* rect = RectOf(&GameUtilsTransform::TransformOf(target));
  if (!rect)
    throw std::invalid_argument(std::string(operation) + ": \"" + ObjectOf(target)->name() +
                                "\" has no UI rectangle (RectTransform)");
  return *rect;
}
// Replaces NaN alone; infinities pass through. The LuaExtensions setters that use it apply it to x
// and hand y on as given.
float NoNaN(float x) {
  return std::isnan(x) ? 0.0f : x;
}
std::tuple<float, float, float> Split(engine::Vector3 v) {
  return {v.x, v.y, v.z};
}
}  // namespace

engine::Transform& GameUtilsTransform::TransformOf(engine::Object* target) {
  engine::GameObject* go = ObjectOf(target);
  if (!go) throw std::invalid_argument("the object is null or destroyed");
  return *go->transform();
}

GameUtilsTransform::XYZ GameUtilsTransform::GetPosition(engine::Object* t) {
  return Split(TransformOf(t).position());
}
void GameUtilsTransform::SetPosition(engine::Object* t, float x, float y, float z) {
  TransformOf(t).SetPosition({x, y, z});
}
GameUtilsTransform::XYZ GameUtilsTransform::GetLocalPosition(engine::Object* t) {
  return Split(TransformOf(t).localPosition());
}
void GameUtilsTransform::SetLocalPosition(engine::Object* t, float x, float y, float z) {
  TransformOf(t).SetLocalPosition({x, y, z});
}
GameUtilsTransform::XYZ GameUtilsTransform::GetLocalScale(engine::Object* t) {
  return Split(TransformOf(t).localScale());
}
void GameUtilsTransform::SetLocalScale(engine::Object* t, float x, float y, float z) {
  TransformOf(t).SetLocalScale({x, y, z});
}
GameUtilsTransform::XYZ GameUtilsTransform::GetEulerAngle(engine::Object* t) {
  return Split(TransformOf(t).localEulerAngles());
}
void GameUtilsTransform::SetEulerAngle(engine::Object* t, float x, float y, float z) {
  // Writes the local angles, matching GetEulerAngle, whereas SetPosition and GetPosition work in
  // world space.
  TransformOf(t).SetLocalEulerAngles({x, y, z});
}

void GameUtilsTransform::SetRectPosition(engine::Object* t, float x, float y) {
  // A missing rectangle is ignored here, but a null target still throws inside TransformOf.
  // SetAnchoredPosition throws in both cases.
  if (engine::ui::RectTransform* rect = RectOf(&TransformOf(t))) rect->SetAnchoredPosition({x, y});
}

void GameUtilsTransform::SetAnchoredPosition(engine::Object* t, float x, float y) {
  NeedRect(t, "SetAnchoredPosition").SetAnchoredPosition({x, y});
}

void GameUtilsTransform::SetAnchoredPosition3D(engine::Object* t, float x, float y, float z) {
  NeedRect(t, "SetAnchoredPosition3D").SetAnchoredPosition3D({x, y, z});
}

void GameUtilsTransform::LookAt(engine::Object* t, float x, float y, float z) {
  engine::Transform& tr = TransformOf(t);
  engine::Vector3 d = engine::Vector3(x, y, z) - tr.position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // was.
  if (d.sqrMagnitude() < 1e-12f) return;
  // Left-handed, Y up: yaw turns forward (+Z) towards +X, a positive pitch looks down.
  engine::Vector3 n = d.normalized();
  constexpr float kDegrees = 57.29577951f;
  // A target straight along +X has n = (1, 0, 0), and atan2(1, 0) gives a yaw of 90 degrees.
  float yaw = std::atan2(n.x, n.z) * kDegrees;
  // Rounding can push n.y just past 1, where asin would return NaN, hence the clamp. A target one
  // up and one ahead has n.y of about 0.707 and a pitch of -45.
  float pitch = -std::asin(std::clamp(n.y, -1.0f, 1.0f)) * kDegrees;
  // Roll is set to 0, so any tilt the object had is lost.
  tr.SetEulerAngles({pitch, yaw, 0});
}

void GameUtilsTransform::SetTransformUp(engine::Object* t, engine::Vector3 delta) {
  // delta is a direction, not an amount to add: the old rotation is replaced by the one that takes
  // world up onto it.
  TransformOf(t).SetRotation(engine::Quaternion::FromToRotation(engine::Vector3::up(), delta));
}

void GameUtilsTransform::SetTransformForward(engine::Object* t, engine::Vector3 delta) {
  TransformOf(t).SetRotation(engine::Quaternion::LookRotation(delta));
}

void GameUtilsTransform::SetRotation(engine::GameObject* go, float x, float y, float z, float lx,
                                     float ly, float lz) {
  engine::Transform& tr = TransformOf(go);
  // The direction runs from the point to the object, so the object ends up facing away from the
  // point.
  engine::Vector3 d = (tr.position() - engine::Vector3(x, y, z)).normalized();
  engine::Vector3 e = engine::Quaternion::LookRotation(d, engine::Vector3::right()).eulerAngles();
  // -1 means "keep the computed angle", and any other value overrides that axis. With lx = 0, ly =
  // -1, lz = 0 only the yaw follows the direction. A fixed angle of -1 has to be passed as 359.
  tr.SetEulerAngles({lx == -1 ? e.x : lx, ly == -1 ? e.y : ly, lz == -1 ? e.z : lz});
}

void GameUtilsTransform::SetBoxColliderSize(engine::GameObject* go, float size) {
  if (!go) return;
  // size is a factor on the current size, so calls add up: 2 twice makes the box four times as
  // large.
  if (auto* box = go->GetComponent<engine::BoxCollider>()) box->size = box->size * size;
}

namespace {
// Without includeChild the walk stops at the object it starts from, and the children keep their
// layers.
void SetLayerTree(engine::GameObject& go, int layer, bool includeChild) {
  engine::WalkTree(go, [&](engine::GameObject& o) {
    o.SetLayer(layer);
    return includeChild ? engine::Walk::Into : engine::Walk::Stop;
  });
}
}  // namespace

void GameUtilsTransform::SetLayer(engine::GameObject* go, int layerIndex, bool includeChild) {
  if (!go) throw std::invalid_argument("SetLayer: the object is null or destroyed");
  SetLayerTree(*go, layerIndex, includeChild);
}

void GameUtilsTransform::SetLayer(engine::GameObject* go, const std::string& layerName,
                                  bool includeChild) {
  SetLayer(go, engine::LayerNames::Instance().NameToLayer(layerName), includeChild);
}

void GameUtilsTransform::LookAtFlat(engine::Object* t, float x, float z) {
  // Aiming at the object's own height makes the pitch 0, so it turns about the vertical axis
  // alone.
  LookAt(t, x, TransformOf(t).position().y, z);
}

// This lookup can change the object: a component that is not found is added. A second call with
// the same type then finds the one added by the first.
engine::Component* GameUtilsTransform::GetComponent(const std::string& type,
                                                    engine::GameObject* go) {
  if (!go) throw std::invalid_argument("GetComponent: the object is null or destroyed");
  if (engine::Component* found = go->GetComponentByTypeName(type)) return found;
  engine::Component* added = go->AddComponentByName(type);
  if (!added)
    throw std::invalid_argument("GetComponent: \"" + type +
                                "\" is not a registered component type");
  return added;
}

engine::GameObject* GameUtilsTransform::CopyUITemplate(engine::GameObject* forCopy,
                                                       engine::Object* parent) {
  if (!forCopy) throw std::invalid_argument("CopyUITemplate: nothing to copy");
  engine::GameObject* copy = engine::Instantiate(*forCopy, nullptr);
  if (!copy) return nullptr;
  if (parent) copy->transform()->SetParent(&TransformOf(parent), true);
  // Has to follow SetParent, so that the copy ends at local scale 1 whatever parenting did to it.
  // Position and rotation are left as they are.
  copy->transform()->SetLocalScale({1, 1, 1});
  return copy;
}

std::shared_ptr<engine::tween::Tween> GameUtilsTransform::DoNumber(engine::ui::Text* target,
                                                                   std::int64_t from,
                                                                   std::int64_t to,
                                                                   float duration) {
  if (!target) throw std::invalid_argument("DoNumber: no text label");
  // The tween can outlive the label, so the step function keeps a handle and looks the label up
  // each time instead of holding the raw pointer.
  engine::Handle<engine::ui::Text> label(target);
  auto value = std::make_shared<double>(static_cast<double>(from));
  auto tween =
      std::make_shared<engine::tween::Tween>(duration, nullptr, [label, value, from, to](float e) {
        // The last step writes to directly, so the end value does not depend on float progress.
        // Before that the value is rounded: from 0 to 10 at e = 0.25 gives 2.5 and shows "3".
        double v = e >= 1.0f ? static_cast<double>(to)
                             : std::round(from + (static_cast<double>(to) - from) * e);
        *value = v;
        if (engine::ui::Text* t = label.Get())
          t->SetText(std::to_string(static_cast<std::int64_t>(v)));
      });
  // Ties the tween to the label's id before the manager takes it over. The caller gets the same
  // tween, not a copy.
  tween->SetTarget(target->Id());
  engine::tween::TweenManager::Instance().Add(tween);
  return tween;
}

std::shared_ptr<engine::tween::Tween> GameUtilsTransform::DoTxtColor(engine::ui::Text* target,
                                                                     float r, float g, float b,
                                                                     float duration) {
  if (!target) throw std::invalid_argument("DoTxtColor: no text label");
  // The target colour has alpha 1, so a translucent label also becomes opaque.
  return engine::tween::Color(*target, {r, g, b, 1}, duration).shared_from_this();
}

void GameUtilsTransform::DelayedCall(float time, std::function<void()> func) {
  engine::tween::DelayedCall(time, std::move(func), true);
}

engine::Vector2 GameUtilsTransform::World2UILocalPosition(engine::Camera* c,
                                                          engine::ui::RectTransform* rect,
                                                          engine::Vector3 worldPoint) {
  if (!c) throw std::invalid_argument("World2UILocalPosition: no camera");
  if (!rect) throw std::invalid_argument("World2UILocalPosition: no UI rectangle");
  // Only x and y are used further on; the depth is dropped.
  engine::Vector3 screen = c->WorldToScreenPoint(worldPoint);
  // A rectangle on a canvas lies in screen pixels, and the screen point falls straight onto
  // it; only one outside every canvas (placed in the world) is seen through the UI camera.
  const engine::Camera* uiCamera = nullptr;
  if (!rect->gameObject()->GetComponentInParent<engine::ui::Canvas>()) {
    if (ui::WindowMgr* windows = ui::WindowMgr::InstanceIfMade())
      uiCamera = windows->UICamera.Get();
  }
  engine::Vector2 local;
  // A failed conversion yields (0, 0), which the caller cannot tell from a point at the
  // rectangle's origin.
  if (!engine::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          *rect, {screen.x, screen.y}, uiCamera, local))
    return {0, 0};
  return local;
}

bool GameUtilsTransform::IsInputTouchOverUI() {
  // InstanceIfMade keeps the question from creating an event system; without one, or without a
  // pointer, the answer is false.
  engine::ui::EventSystem* events = engine::ui::EventSystem::InstanceIfMade();
  return events && events->HasPointer() && events->IsPointerOverUI();
}

void GameUtilsTransform::DelayShow(engine::GameObject* go, float delay) {
  (void)go;
  (void)delay;
  engine::LogInfo("!!!!!");
}

namespace {
// Skips set when the target is null or has no rectangle. The anchor, offset and pivot setters
// below get their silent failure from here.
template <class F>
void WithRect(engine::Object* target, F set) {
  if (engine::ui::RectTransform* rect = RectOf(target)) set(*rect);
}
}  // namespace

void LuaExtensions::SetPos(engine::Object* t, float x, float y, float z) {
  // Sets the local position, unlike GameUtilsTransform::SetPosition, and ignores a null target.
  if (engine::GameObject* go = ObjectOf(t)) go->transform()->SetLocalPosition({NoNaN(x), y, z});
}

void LuaExtensions::SetSize(engine::Object* t, float x, float y) {
  // A null target is ignored, but an existing object without a rectangle throws in NeedRect.
  if (!ObjectOf(t)) return;
  NeedRect(t, "SetSize").SetSizeDelta({NoNaN(x), y});
}

void LuaExtensions::SetAnchPos(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetAnchoredPosition({NoNaN(x), y}); });
}
void LuaExtensions::SetAnchorMin(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetAnchorMin({NoNaN(x), y}); });
}
void LuaExtensions::SetAnchorMax(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetAnchorMax({NoNaN(x), y}); });
}
void LuaExtensions::SetOffsetMin(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetOffsetMin({NoNaN(x), y}); });
}
void LuaExtensions::SetOffsetMax(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetOffsetMax({NoNaN(x), y}); });
}
void LuaExtensions::SetAnchPivot(engine::Object* t, float x, float y) {
  WithRect(t, [&](engine::ui::RectTransform& r) { r.SetPivot({NoNaN(x), y}); });
}

void LuaExtensions::SetScale(engine::Object* t, float x, float y, float z) {
  GameUtilsTransform::TransformOf(t).SetLocalScale({x, y, z});
}
void LuaExtensions::AddPos(engine::Object* t, float x, float y, float z) {
  engine::Transform& tr = GameUtilsTransform::TransformOf(t);
  // The offset is added in the parent's space, so the object's own rotation does not steer it.
  tr.SetLocalPosition(tr.localPosition() + engine::Vector3(x, y, z));
}
void LuaExtensions::SetRotation(engine::Object* t, float x, float y, float z) {
  GameUtilsTransform::TransformOf(t).SetLocalEulerAngles({x, y, z});
}
void LuaExtensions::AddRotation(engine::Object* t, float x, float y, float z) {
  engine::Transform& tr = GameUtilsTransform::TransformOf(t);
  // Adds angle by angle instead of composing rotations: y 90 plus 30 is set as 120.
  tr.SetLocalEulerAngles(tr.localEulerAngles() + engine::Vector3(x, y, z));
}

void LuaExtensions::OnSetActive(engine::Object* t, bool active) {
  if (engine::GameObject* go = ObjectOf(t)) go->SetActive(active);
}

// An object already marked for destruction counts as null although its pointer is still set.
bool LuaExtensions::IsNull(engine::Object* o) {
  if (!o) return true;
  if (auto* go = dynamic_cast<engine::GameObject*>(o)) return go->isBeingDestroyed();
  if (auto* c = dynamic_cast<engine::Component*>(o)) return c->isBeingDestroyed();
  return false;
}

bool LuaExtensions::IsActive(engine::Object* com) {
  engine::GameObject* go = ObjectOf(com);
  // IsNull looks at com itself, so a component being destroyed counts as inactive even while its
  // game object is active.
  return go && !IsNull(com) && go->activeSelf();
}

}  // namespace quill::util
