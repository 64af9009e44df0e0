#pragma once
// The usual values a tween animates (positions, scale, Euler angles, anchored position,
// colour, alpha), read from and written to their object without callbacks, so that a
// tween of one of them keeps its start and end values in itself and a step calls nothing
// indirect. A value has up to four channels.

#include <array>
#include <cstdint>

namespace quill::engine::tween {

enum class TweenValue : std::uint8_t {
  None,  // the tween's own callbacks do the work
  Position,
  LocalPosition,
  LocalX,
  LocalY,
  Scale,
  LocalEuler,
  AnchoredPosition,
  Color,
  Alpha,
};

using TweenChannels = std::array<float, 4>;

// Reading and writing them (TweenValueOps.h): `object` must be of the kind's class, a
// Transform for the transform values, a RectTransform for the anchored position, a
// Graphic for colour and alpha.

}  // namespace quill::engine::tween
