#pragma once
// Packs textures into one atlas texture (stb_rect_pack's skyline packer) with `padding`
// pixels between them. The atlas starts at its own size and grows, doubling its shorter
// side, until everything fits or `maxSize` a side would be passed: then nothing is packed
// and the result is empty (an error line says so). On success the atlas takes the final
// size, the pixels are copied in, and each texture's rectangle comes back in atlas
// texture coordinates (0..1, origin lower left), in the order given. A texture that is
// missing or not readable gets an empty rectangle (0, 0, 0, 0) and takes no room.

#include <memory>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/math/Rect.h"

namespace quill::engine {

struct TextureAtlas {
  static constexpr int kDefaultMaxSize = 2048;

  static std::vector<Rect> PackTextures(Texture& atlas,
                                        const std::vector<std::shared_ptr<const Texture>>& textures,
                                        int padding, int maxSize = kDefaultMaxSize);
};

}  // namespace quill::engine
