/*
 * Keeps a material's named values in four maps, one for each kind of value, and gives every new or
 * copied material its own id. The constructor and SetShader both fill in the shader's missing
 * defaults, which AddShaderDefaults picks by shader_, so shader_ has to be set first. Getters
 * answer a missing name with a fallback and add nothing; the property setters add or replace the
 * entry and raise version_.
 */
#include "engine/world/Material.h"

#include "engine/runtime/Log.h"
#include "engine/world/Shaders.h"

namespace quill::engine {

namespace {

// Counts up from 1 atomically, so materials made on different threads at once still get different
// ids.
std::uint64_t NextInstanceId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

template <class Map, class T>
T Lookup(const Map& map, std::string_view name, const T& fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

Material::Material(std::string_view shader, std::string name)
    : name_(std::move(name)), shader_(shader), instanceId_(NextInstanceId()) {
  if (!Shaders::IsKnown(shader_))
    LogWarning("Material \"" + name_ + "\": unknown shader \"" + shader_ +
               "\" (known: Quill/Unlit, Quill/Entity, Quill/Lightmapped, Quill/Bumped)");
  AddShaderDefaults();
}

// Textures are shared with the source, not duplicated, since the slots hold shared pointers.
// version_ is not carried over: a copy starts again at 1, so versions compare only within one
// instanceId_.
Material::Material(const Material& other, bool asInstance)
    : name_(asInstance ? other.name_ + " (Instance)" : other.name_),
      shader_(other.shader_),
      instanceId_(NextInstanceId()),
      renderQueue_(other.renderQueue_),
      doubleSided_(other.doubleSided_),
      colors_(other.colors_),
      floats_(other.floats_),
      vectors_(other.vectors_),
      textures_(other.textures_) {}

// emplace leaves an entry that already exists alone, so a colour set before a shader change
// survives it. Properties of the earlier shader stay in the maps too.
void Material::AddShaderDefaults() {
  colors_.emplace("_Color", Color::white());
  textures_.emplace("_MainTex", TextureSlot{});
  if (shader_ == Shaders::kEntity) {
    colors_.emplace("_Tex_Color", Color::white());
    floats_.emplace("_Bing_power", 0.0f);
  } else if (shader_ == Shaders::kBumped) {
    textures_.emplace("_BumpMap", TextureSlot{});
  }
}

void Material::SetShader(std::string_view shader) {
  shader_ = shader;
  if (!Shaders::IsKnown(shader_))
    LogWarning("Material \"" + name_ + "\": unknown shader \"" + shader_ + "\"");
  AddShaderDefaults();
  ++version_;
}

bool Material::HasProperty(std::string_view name) const {
  return colors_.find(name) != colors_.end() || floats_.find(name) != floats_.end() ||
         vectors_.find(name) != vectors_.end() || textures_.find(name) != textures_.end();
}

Color Material::GetColor(std::string_view name) const {
  return Lookup(colors_, name, Color::clear());
}

void Material::SetColor(std::string_view name, const Color& value) {
  colors_[std::string(name)] = value;
  ++version_;
}

float Material::GetFloat(std::string_view name) const {
  return Lookup(floats_, name, 0.0f);
}

void Material::SetFloat(std::string_view name, float value) {
  floats_[std::string(name)] = value;
  ++version_;
}

Vector4 Material::GetVector(std::string_view name) const {
  return Lookup(vectors_, name, Vector4());
}

void Material::SetVector(std::string_view name, const Vector4& value) {
  vectors_[std::string(name)] = value;
  ++version_;
}

// Null means either no such slot or a slot without a texture; HasProperty tells the two apart.
std::shared_ptr<const Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture> texture) {
  textures_[std::string(name)].texture = std::move(texture);
  ++version_;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2(0, 0) : it->second.offset;
}

// On a new name this creates a slot with a null texture and scale (1, 1), and HasProperty is true
// for it from then on.
void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
  textures_[std::string(name)].offset = offset;
  ++version_;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2(1, 1) : it->second.scale;
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
  textures_[std::string(name)].scale = scale;
  ++version_;
}

// Merges by name: entries only this material has are kept. A texture's whole slot is replaced,
// offset and scale included.
void Material::CopyPropertiesFrom(const Material& other) {
  for (const auto& [k, v] : other.colors_) colors_[k] = v;
  for (const auto& [k, v] : other.floats_) floats_[k] = v;
  for (const auto& [k, v] : other.vectors_) vectors_[k] = v;
  for (const auto& [k, v] : other.textures_) textures_[k] = v;
  renderQueue_ = other.renderQueue_;
  doubleSided_ = other.doubleSided_;
  ++version_;
}

}  // namespace quill::engine
