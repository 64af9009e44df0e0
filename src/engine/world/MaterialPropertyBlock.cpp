/*
 * Looks up per-renderer overrides by name, handing back the caller's fallback when the block has
 * no entry, so a lookup never adds one.
 */
#include "engine/world/MaterialPropertyBlock.h"

namespace quill::engine {

namespace {
template <class Map, class T>
T Lookup(const Map& map, std::string_view name, const T& fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}
}  // namespace

Color MaterialPropertyBlock::GetColor(std::string_view name, const Color& fallback) const {
  return Lookup(colors_, name, fallback);
}

float MaterialPropertyBlock::GetFloat(std::string_view name, float fallback) const {
  return Lookup(floats_, name, fallback);
}

Vector4 MaterialPropertyBlock::GetVector(std::string_view name, const Vector4& fallback) const {
  return Lookup(vectors_, name, fallback);
}

// A name stored with a null texture reads the same as a missing one. Such an entry still makes
// isEmpty false.
std::shared_ptr<const Texture> MaterialPropertyBlock::GetTexture(std::string_view name) const {
  return Lookup(textures_, name, std::shared_ptr<const Texture>());
}

void MaterialPropertyBlock::Clear() {
  colors_.clear();
  floats_.clear();
  vectors_.clear();
  textures_.clear();
}

}  // namespace quill::engine
