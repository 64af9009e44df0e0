#pragma once
// The renderer's copies of the scene's pictures as GL textures, made on first use. A
// picture is known by its address and, where the caller shares it, by a weak reference,
// so a texture that was freed and another one later made at the same address are not
// mixed up; copies not drawn for a while are dropped. Sprites cut from one sheet share its
// texture, so a screen of them draws in few calls. A picture the driver cannot hold (too
// large, or size only with no pixels) gets no texture: its graphic is drawn in plain
// colour, and a too-large one is logged once.
//
// Also the small textures a sampler reads when it is given none: white, a flat normal
// map and mid grey.

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/assets/Sprite.h"

namespace quill::render {

class TextureCache {
 public:
  // The texture unit textures (and glyph pages) are sent to the GPU through.
  static constexpr GLenum kUploadUnit = 7;

  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Drops every copy (deleting them when `contextAlive`) and makes new ones with the
  // current context from now on, at most `maxTextureSide` pixels a side (0: none at all).
  void Reset(int maxTextureSide, bool contextAlive);
  // The GL texture for `texture` (0 for plain colour). `shared`, when given, is the
  // caller's own reference to the same picture.
  GLuint Get(const engine::Texture* texture, const std::shared_ptr<const engine::Texture>& shared);
  GLuint Get(const std::shared_ptr<const engine::Texture>& texture) {
    return Get(texture.get(), texture);
  }
  GLuint white();
  GLuint flatNormal();
  GLuint grey();
  // Drops copies not used during the last `frames` calls of EndFrame.
  void EndFrame(int frames = 300);
  std::size_t size() const noexcept { return entries_.size(); }
  // The picture a GL texture was made from (null for none of ours); benches replay
  // recorded frames elsewhere with it.
  const engine::Texture* SourceOf(GLuint texture) const;

 private:
  struct Entry {
    GLuint texture = 0;
    std::weak_ptr<const engine::Texture> source;
    bool tracked = false;
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };
  GLuint Make(const engine::Texture& texture);
  GLuint Solid(GLuint& slot, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  static bool StillSame(const Entry& entry, const engine::Texture& texture);
  void Forget(bool contextAlive);

  int maxSide_ = 0;
  std::uint64_t frame_ = 0;
  std::unordered_map<const engine::Texture*, Entry> entries_;
  std::unordered_map<const engine::Texture*, bool> refused_;
  GLuint white_ = 0, flatNormal_ = 0, grey_ = 0;
};

}  // namespace quill::render
