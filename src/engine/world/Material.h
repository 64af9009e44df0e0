#pragma once
// How a renderer draws: a shader name from the set the renderer knows (Shaders.h) and
// named properties: colours, floats, vectors and textures, each texture with its offset
// and scale. A shader's properties are present from the start with their defaults, so
// HasProperty tells which properties the shader reads.
//
// Materials are shared by reference: every renderer that was given the same material
// draws with it, and a change shows on all of them. Renderer::material() makes the
// renderer its own copy first (its "instance"). A walker reads shader(), the maps and
// renderQueue() as they stand.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/world/Vector4.h"

namespace quill::engine {

struct TextureSlot {
  std::shared_ptr<const Texture> texture;
  Vector2 offset{0, 0};
  Vector2 scale{1, 1};
};

class Material {
 public:
  static constexpr std::string_view kRefKind = "Material";
  // An unknown shader name is kept as given and logged (the renderer draws it unlit).
  explicit Material(std::string_view shader = "Quill/Unlit", std::string name = {});
  // A copy with every property, named "<name> (Instance)" when `asInstance`.
  Material(const Material& other, bool asInstance);
  Material(const Material& other) : Material(other, false) {}
  Material& operator=(const Material&) = delete;

  const std::string& name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& shader() const noexcept { return shader_; }
  // Changing the shader adds the new shader's properties that are missing.
  void SetShader(std::string_view shader);
  // Unique among the materials of the process; copies get their own.
  std::uint64_t instanceId() const noexcept { return instanceId_; }

  // 2000 opaque, 2450 alpha-tested ("_Cutoff"), 3000 and above blended.
  int renderQueue() const noexcept { return renderQueue_; }
  void SetRenderQueue(int queue) { renderQueue_ = queue; }
  bool doubleSided() const noexcept { return doubleSided_; }
  void SetDoubleSided(bool value) { doubleSided_ = value; }

  bool HasProperty(std::string_view name) const;

  Color GetColor(std::string_view name) const;  // clear when absent
  void SetColor(std::string_view name, const Color& value);
  float GetFloat(std::string_view name) const;  // 0 when absent
  void SetFloat(std::string_view name, float value);
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& value);
  std::shared_ptr<const Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<const Texture> texture);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vector2 scale);

  // "_Color", "_MainTex" and its offset and scale.
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& value) { SetColor("_Color", value); }
  std::shared_ptr<const Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<const Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }

  // Every property of `other` over this one's (the shader stays).
  void CopyPropertiesFrom(const Material& other);

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, TextureSlot, std::less<>>& textures() const { return textures_; }

  // Grows with every change, so a renderer can tell when to refresh its uniforms.
  std::uint64_t version() const noexcept { return version_; }

 private:
  void AddShaderDefaults();

  std::string name_;
  std::string shader_;
  std::uint64_t instanceId_;
  int renderQueue_ = 2000;
  bool doubleSided_ = false;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, TextureSlot, std::less<>> textures_;
  std::uint64_t version_ = 1;
};

}  // namespace quill::engine
