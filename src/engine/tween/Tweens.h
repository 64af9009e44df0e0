#pragma once
// Making tweens of the usual values. Each is added to the client's TweenManager, targets
// the object it animates (so killing that object's tweens stops it), and starts from the
// value it finds when its delay has passed.

#include <functional>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace quill::engine {
class Transform;
}  // namespace quill::engine
namespace quill::engine::ui {
class Graphic;
class RectTransform;
}  // namespace quill::engine::ui

namespace quill::engine::tween {

Tween& Move(Transform& target, Vector3 end, float duration);
Tween& LocalMove(Transform& target, Vector3 end, float duration);
Tween& LocalMoveX(Transform& target, float end, float duration);
Tween& LocalMoveY(Transform& target, float end, float duration);
Tween& Scale(Transform& target, Vector3 end, float duration);
// Local Euler angles, each axis interpolated on its own.
Tween& LocalRotate(Transform& target, Vector3 endEuler, float duration);
Tween& AnchorPos(ui::RectTransform& target, Vector2 end, float duration);
Tween& Color(ui::Graphic& target, engine::Color end, float duration);
Tween& Fade(ui::Graphic& target, float endAlpha, float duration);
Tween& Float(std::function<float()> get, std::function<void(float)> set, float end, float duration);
// Whole numbers from the start to the end, rounded to nearest; the last step is `end`.
Tween& Int(std::function<int()> get, std::function<void(int)> set, int end, float duration);
// Calls `call` after `delay` seconds (real time unless `ignoreTimeScale` is false).
Tween& DelayedCall(float delay, std::function<void()> call, bool ignoreTimeScale = true);
Sequence& NewSequence();

}  // namespace quill::engine::tween
