#include "render/TextureCache.h"

#include <string>

#include "engine/runtime/Log.h"

namespace quill::render {

TextureCache::~TextureCache() {
  for (auto& [key, entry] : entries_) Drop(entry);
}

void TextureCache::Reset(SDL_Renderer* renderer, int maxTextureSide) {
  for (auto& [key, entry] : entries_) Drop(entry);
  entries_.clear();
  refused_.clear();
  renderer_ = renderer;
  maxSide_ = maxTextureSide;
}

void TextureCache::Drop(Entry& entry) {
  if (entry.texture) SDL_DestroyTexture(entry.texture);
  entry.texture = nullptr;
}

bool TextureCache::StillSame(const Entry& entry, const engine::Texture& texture) {
  if (entry.tracked) {
    auto alive = entry.source.lock();
    if (!alive || alive.get() != &texture) return false;
  }
  return entry.pixels == texture.rgba.data() && entry.width == texture.width &&
         entry.height == texture.height;
}

SDL_Texture* TextureCache::Get(const engine::Texture* texture,
                               const std::shared_ptr<const engine::Texture>& shared) {
  if (!texture || !renderer_) return nullptr;
  auto it = entries_.find(texture);
  if (it != entries_.end() && !StillSame(it->second, *texture)) {
    Drop(it->second);
    entries_.erase(it);
    refused_.erase(texture);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    if (refused_.count(texture)) return nullptr;
    Entry entry;
    entry.texture = Make(*texture);
    if (!entry.texture) {
      refused_[texture] = true;
      return nullptr;
    }
    if (shared && shared.get() == texture) {
      entry.source = shared;
      entry.tracked = true;
    }
    entry.pixels = texture->rgba.data();
    entry.width = texture->width;
    entry.height = texture->height;
    it = entries_.emplace(texture, std::move(entry)).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture;
}

SDL_Texture* TextureCache::Make(const engine::Texture& texture) {
  const std::size_t needed =
      static_cast<std::size_t>(std::max(texture.width, 0)) * std::max(texture.height, 0) * 4;
  if (texture.width <= 0 || texture.height <= 0 || texture.rgba.size() < needed) return nullptr;
  if (texture.width > maxSide_ || texture.height > maxSide_) {
    engine::LogError("Texture \"" + texture.name + "\" is " + std::to_string(texture.width) +
                     " x " + std::to_string(texture.height) + " pixels, more than the " +
                     std::to_string(maxSide_) + " x " + std::to_string(maxSide_) +
                     " the renderer takes; its graphics are drawn in plain colour");
    return nullptr;
  }
  SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                        texture.width, texture.height);
  if (!made) {
    engine::LogError("Texture \"" + texture.name + "\" could not be made (" + SDL_GetError() +
                     "); its graphics are drawn in plain colour");
    return nullptr;
  }
  SDL_UpdateTexture(made, nullptr, texture.rgba.data(), texture.width * 4);
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  return made;
}

void TextureCache::EndFrame(int frames) {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > static_cast<std::uint64_t>(frames)) {
      Drop(it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quill::render
