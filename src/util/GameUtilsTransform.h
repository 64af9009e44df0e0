#pragma once
// GameUtils' transform and tween helpers and LuaExtensions' short UI setters: flat
// operations on scene objects that take and give plain numbers. Operations taking an
// object raise std::invalid_argument for a null or destroyed one unless they say they do
// nothing then.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "engine/components/Camera.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quill::util {

class GameUtilsTransform {
 public:
  GameUtilsTransform() = delete;

  using XYZ = std::tuple<float, float, float>;

  static engine::Transform& TransformOf(engine::Object* target);

  static XYZ GetPosition(engine::Object* target);
  static void SetPosition(engine::Object* target, float x, float y, float z);
  static XYZ GetLocalPosition(engine::Object* target);
  static void SetLocalPosition(engine::Object* target, float x, float y, float z);
  static XYZ GetLocalScale(engine::Object* target);
  static void SetLocalScale(engine::Object* target, float x, float y, float z);
  static XYZ GetEulerAngle(engine::Object* target);
  static void SetEulerAngle(engine::Object* target, float x, float y, float z);
  // Nothing for an object without a UI rectangle.
  static void SetRectPosition(engine::Object* target, float x, float y);
  // These two need a UI rectangle.
  static void SetAnchoredPosition(engine::Object* target, float x, float y);
  static void SetAnchoredPosition3D(engine::Object* target, float x, float y, float z);
  static void LookAt(engine::Object* target, float x, float y, float z);
  // Turns the object so that its up (or forward) axis points along the direction.
  static void SetTransformUp(engine::Object* target, engine::Vector3 delta);
  static void SetTransformForward(engine::Object* target, engine::Vector3 delta);
  // Faces away from the point (forward along position - point, up towards world right);
  // each of lx, ly, lz that is exactly -1 takes the computed angle of its axis, the others
  // are used as given.
  static void SetRotation(engine::GameObject* go, float x, float y, float z, float lx, float ly,
                          float lz);
  // Multiplies the box collider's size by the factor; nothing without a collider.
  static void SetBoxColliderSize(engine::GameObject* go, float size);
  // The named layer (an unknown name is layer -1, which is refused) or the number, with
  // includeChild for every descendant too, depth first.
  static void SetLayer(engine::GameObject* go, const std::string& layerName, bool includeChild);
  static void SetLayer(engine::GameObject* go, int layerIndex, bool includeChild);
  static void LookAtFlat(engine::Object* target, float x, float z);
  // The object's component of that registered type, added first when it has none.
  static engine::Component* GetComponent(const std::string& type, engine::GameObject* go);
  static engine::GameObject* CopyUITemplate(engine::GameObject* forCopy, engine::Object* parent);
  // Counts the label's number up (or down) to `to`; killing the label's tweens stops it.
  static std::shared_ptr<engine::tween::Tween> DoNumber(engine::ui::Text* target, std::int64_t from,
                                                        std::int64_t to, float duration);
  static std::shared_ptr<engine::tween::Tween> DoTxtColor(engine::ui::Text* target, float r,
                                                          float g, float b, float duration);
  // Calls `func` after `time` real seconds.
  static void DelayedCall(float time, std::function<void()> func);
  // The world point as the camera projects it to the screen, in the rectangle's local
  // coordinates (relative to its pivot); (0, 0) when the screen point's ray misses the
  // rectangle's plane. The window manager's UI camera sees rectangles that are not on a
  // canvas; those on a canvas lie in screen pixels.
  static engine::Vector2 World2UILocalPosition(engine::Camera* c, engine::ui::RectTransform* rect,
                                               engine::Vector3 worldPoint);
  // Whether a raycast UI graphic lies under the current pointer.
  static bool IsInputTouchOverUI();
  static void DelayShow(engine::GameObject* go, float delay);
};

class LuaExtensions {
 public:
  LuaExtensions() = delete;

  // SetPos and SetSize do nothing for a gone object; the rectangle setters nothing for an
  // object without a UI rectangle; in all of them a NaN x counts as 0.
  static void SetPos(engine::Object* target, float x, float y, float z);
  static void SetSize(engine::Object* target, float x, float y);
  static void SetAnchPos(engine::Object* target, float x, float y);
  static void SetAnchorMin(engine::Object* target, float x, float y);
  static void SetAnchorMax(engine::Object* target, float x, float y);
  static void SetOffsetMin(engine::Object* target, float x, float y);
  static void SetOffsetMax(engine::Object* target, float x, float y);
  static void SetAnchPivot(engine::Object* target, float x, float y);
  static void SetScale(engine::Object* target, float x, float y, float z);
  static void AddPos(engine::Object* target, float x, float y, float z);
  static void SetRotation(engine::Object* target, float x, float y, float z);
  static void AddRotation(engine::Object* target, float x, float y, float z);
  static void OnSetActive(engine::Object* target, bool active);
  static bool IsNull(engine::Object* o);
  static bool IsActive(engine::Object* com);
};

}  // namespace quill::util
