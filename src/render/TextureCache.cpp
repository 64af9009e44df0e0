/*
 * Turns pictures in memory into GL textures on request and keeps them under the picture's address.
 * Get checks that an entry still describes the same picture, makes a texture or remembers a
 * refusal, and stamps the entry with the frame counter that EndFrame advances and compares.
 * Nothing is made until Reset has given a side limit above zero.
 */
#include "render/TextureCache.h"

#include <algorithm>
#include <string>

#include "engine/runtime/Log.h"

namespace quill::render {

namespace {
GLuint Upload(int width, int height, const std::uint8_t* rgba) {
  GLuint id = 0;
  glGenTextures(1, &id);
  // Off the units drawing binds (their textures stay), which set the unit they use.
  glActiveTexture(GL_TEXTURE0 + TextureCache::kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, id);
  // Four bytes a pixel make every row a multiple of 4 long, so rows lie without padding. The
  // setting is context state and is therefore set for each upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // One level: the renderer's samplers read no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return id;
}
}  // namespace

TextureCache::~TextureCache() {
  Forget(true);
}

// When the context is gone the names are only zeroed: deleting them could hit objects of a newer
// context that carry the same numbers.
void TextureCache::Forget(bool contextAlive) {
  for (auto& [key, entry] : entries_)
    if (contextAlive && entry.texture) glDeleteTextures(1, &entry.texture);
  entries_.clear();
  // A refusal depends on the side limit and the context, so it is forgotten along with the copies.
  refused_.clear();
  for (GLuint* slot : {&white_, &flatNormal_, &grey_}) {
    if (contextAlive && *slot) glDeleteTextures(1, slot);
    *slot = 0;
  }
}

void TextureCache::Reset(int maxTextureSide, bool contextAlive) {
  Forget(contextAlive);
  maxSide_ = maxTextureSide;
}

// For a tracked entry the owner is asked first: an expired reference means the address has passed
// to another picture. After that the pixel address and the size are compared, not the contents.
bool TextureCache::StillSame(const Entry& entry, const engine::Texture& texture) {
  if (entry.tracked) {
    auto alive = entry.source.lock();
    if (!alive || alive.get() != &texture) return false;
  }
  return entry.pixels == texture.rgba.data() && entry.width == texture.width &&
         entry.height == texture.height;
}

GLuint TextureCache::Get(const engine::Texture* texture,
                         const std::shared_ptr<const engine::Texture>& shared) {
  if (!texture || maxSide_ <= 0) return 0;
  auto it = entries_.find(texture);
  // A stale entry is removed here and the code below makes a new one within the same call.
  if (it != entries_.end() && !StillSame(it->second, *texture)) {
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    entries_.erase(it);
    refused_.erase(texture);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    if (refused_.count(texture)) return 0;
    Entry entry;
    entry.texture = Make(*texture);
    if (!entry.texture) {
      // Remembered so that a picture without a texture is not tried, and logged, again at every
      // draw.
      refused_[texture] = true;
      return 0;
    }
    // Only a reference to this very picture can tell whether it still lives; without one the entry
    // relies on pixel address and size.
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

GLuint TextureCache::Make(const engine::Texture& texture) {
  // The first factor is widened before multiplying, so the product is not computed in int. A 2 x 3
  // picture needs 24 bytes.
  const std::size_t needed =
      static_cast<std::size_t>(std::max(texture.width, 0)) * std::max(texture.height, 0) * 4;
  if (texture.width <= 0 || texture.height <= 0 || texture.rgba.size() < needed) return 0;
  if (texture.width > maxSide_ || texture.height > maxSide_) {
    engine::LogError("Texture \"" + texture.name + "\" is " + std::to_string(texture.width) +
                     " x " + std::to_string(texture.height) + " pixels, more than the " +
                     std::to_string(maxSide_) + " x " + std::to_string(maxSide_) +
                     " the renderer takes; its graphics are drawn in plain colour");
    return 0;
  }
  // Empties errors left by earlier GL calls, so that the one read after the upload comes from the
  // upload.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint made = Upload(texture.width, texture.height, texture.rgba.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    glDeleteTextures(1, &made);
    engine::LogError("Texture \"" + texture.name + "\" could not be made (GL error " +
                     std::to_string(error) + "); its graphics are drawn in plain colour");
    return 0;
  }
  return made;
}

GLuint TextureCache::Solid(GLuint& slot, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (!slot && maxSide_ > 0) {
    const std::uint8_t texel[4] = {r, g, b, 255};
    slot = Upload(1, 1, texel);
  }
  return slot;
}

GLuint TextureCache::white() {
  return Solid(white_, 255, 255, 255);
}
GLuint TextureCache::flatNormal() {
  // With channels mapped from 0..1 to -1..1 this is about (0, 0, 1), a normal standing straight
  // out of the surface.
  return Solid(flatNormal_, 128, 128, 255);
}
GLuint TextureCache::grey() {
  return Solid(grey_, 128, 128, 128);
}

const engine::Texture* TextureCache::SourceOf(GLuint texture) const {
  for (const auto& [source, entry] : entries_)
    if (entry.texture == texture) return source;
  return nullptr;
}

void TextureCache::EndFrame(int frames) {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With `frames` at 300, a copy last used at frame 10 is kept while the counter is at most 310
    // and dropped at 311.
    if (frame_ - it->second.lastUsed > static_cast<std::uint64_t>(frames)) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quill::render
