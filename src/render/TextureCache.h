#pragma once
// The renderer's copies of the UI's pictures as SDL textures, made on first use. A picture
// is known by its address and, where the graphic shares it, by a weak reference, so a
// texture that was freed and another one later made at the same address are not mixed
// up; copies not drawn for a while are dropped. A picture the backend cannot hold (too
// large, or size only with no pixels) gets no texture: its graphic is drawn in plain
// colour, and a too-large one is logged once.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/assets/Sprite.h"

namespace quill::render {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Drops every copy and makes new ones on `renderer` from now on.
  void Reset(SDL_Renderer* renderer, int maxTextureSide);
  // The SDL texture for `texture` (null for plain colour). `shared`, when given, is the
  // graphic's own reference to the same picture.
  SDL_Texture* Get(const engine::Texture* texture,
                   const std::shared_ptr<const engine::Texture>& shared);
  // Drops copies not used during the last `frames` calls of EndFrame.
  void EndFrame(int frames = 300);
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<const engine::Texture> source;
    bool tracked = false;
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };
  SDL_Texture* Make(const engine::Texture& texture);
  static bool StillSame(const Entry& entry, const engine::Texture& texture);
  void Drop(Entry& entry);

  SDL_Renderer* renderer_ = nullptr;
  int maxSide_ = 0;
  std::uint64_t frame_ = 0;
  std::unordered_map<const engine::Texture*, Entry> entries_;
  std::unordered_map<const engine::Texture*, bool> refused_;
};

}  // namespace quill::render
