#pragma once
// Pictures the UI draws. A Texture is pixels (RGBA8, rows from the top); a Sprite is a
// rectangle of a texture with a pivot and nine-slice borders. Both are shared values:
// the resource layer makes them, images hold them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace quill::engine {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, or empty for a size-only texture
};

struct SpriteBorder {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct Sprite {
  std::string name;
  std::shared_ptr<const Texture> texture;
  Rect rect;                  // in texture pixels, origin at the lower left
  Vector2 pivot{0.5f, 0.5f};  // normalised in the rect
  SpriteBorder border;        // pixels kept unstretched by sliced drawing
  float pixelsPerUnit = 100;
};

}  // namespace quill::engine
