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

namespace GameUtils {

using XYZ = std::tuple<float, float, float>;

engine::Transform& TransformOf(engine::Object* target);

XYZ GetPosition(engine::Object* target);
void SetPosition(engine::Object* target, float x, float y, float z);
XYZ GetLocalPosition(engine::Object* target);
void SetLocalPosition(engine::Object* target, float x, float y, float z);
XYZ GetLocalScale(engine::Object* target);
void SetLocalScale(engine::Object* target, float x, float y, float z);
XYZ GetEulerAngle(engine::Object* target);
void SetEulerAngle(engine::Object* target, float x, float y, float z);
// Nothing for an object without a UI rectangle.
void SetRectPosition(engine::Object* target, float x, float y);
// These two need a UI rectangle.
void SetAnchoredPosition(engine::Object* target, float x, float y);
void SetAnchoredPosition3D(engine::Object* target, float x, float y, float z);
void LookAt(engine::Object* target, float x, float y, float z);
// Turns the object so that its up (or forward) axis points along the direction.
void SetTransformUp(engine::Object* target, engine::Vector3 delta);
void SetTransformForward(engine::Object* target, engine::Vector3 delta);
// Faces away from the point (forward along position - point, up towards world right);
// each of lx, ly, lz that is exactly -1 takes the computed angle of its axis, the others
// are used as given.
void SetRotation(engine::GameObject* go, float x, float y, float z, float lx, float ly, float lz);
// Multiplies the box collider's size by the factor; nothing without a collider.
void SetBoxColliderSize(engine::GameObject* go, float size);
// The named layer (an unknown name is layer -1, which is refused) or the number, with
// includeChild for every descendant too, depth first.
void SetLayer(engine::GameObject* go, const std::string& layerName, bool includeChild);
void SetLayer(engine::GameObject* go, int layerIndex, bool includeChild);
void LookAtFlat(engine::Object* target, float x, float z);
// The object's component of that registered type, added first when it has none.
engine::Component* GetComponent(const std::string& type, engine::GameObject* go);
engine::GameObject* CopyUITemplate(engine::GameObject* forCopy, engine::Object* parent);
// Counts the label's number up (or down) to `to`; killing the label's tweens stops it.
std::shared_ptr<engine::Tween> DoNumber(engine::Text* target, std::int64_t from, std::int64_t to,
                                        float duration);
std::shared_ptr<engine::Tween> DoTxtColor(engine::Text* target, float r, float g, float b,
                                          float duration);
// Calls `func` after `time` real seconds.
void DelayedCall(float time, std::function<void()> func);
// The world point as the camera projects it to the screen, in the rectangle's local
// coordinates (relative to its pivot); (0, 0) when the screen point's ray misses the
// rectangle's plane. The window manager's UI camera sees rectangles that are not on a
// canvas; those on a canvas lie in screen pixels.
engine::Vector2 World2UILocalPosition(engine::Camera* c, engine::RectTransform* rect,
                                      engine::Vector3 worldPoint);
// Whether a raycast UI graphic lies under the current pointer.
bool IsInputTouchOverUI();
void DelayShow(engine::GameObject* go, float delay);

}  // namespace GameUtils

namespace LuaExtensions {

// SetPos and SetSize do nothing for a gone object; the rectangle setters nothing for an
// object without a UI rectangle; in all of them a NaN x counts as 0.
void SetPos(engine::Object* target, float x, float y, float z);
void SetSize(engine::Object* target, float x, float y);
void SetAnchPos(engine::Object* target, float x, float y);
void SetAnchorMin(engine::Object* target, float x, float y);
void SetAnchorMax(engine::Object* target, float x, float y);
void SetOffsetMin(engine::Object* target, float x, float y);
void SetOffsetMax(engine::Object* target, float x, float y);
void SetAnchPivot(engine::Object* target, float x, float y);
void SetScale(engine::Object* target, float x, float y, float z);
void AddPos(engine::Object* target, float x, float y, float z);
void SetRotation(engine::Object* target, float x, float y, float z);
void AddRotation(engine::Object* target, float x, float y, float z);
void OnSetActive(engine::Object* target, bool active);
bool IsNull(engine::Object* o);
bool IsActive(engine::Object* com);

}  // namespace LuaExtensions

}  // namespace quill::util
