#pragma once
// Values a renderer applies over its materials' own, without a material of its own: the
// entity flash sets "_Tex_Color" and "_Bing_power" this way on every renderer of a fish.
// A renderer keeps a copy (Renderer::SetPropertyBlock); reading it back gives a copy, so
// one scratch block serves many renderers.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/world/Vector4.h"

namespace quill::engine {

class MaterialPropertyBlock {
 public:
  void SetColor(std::string_view name, const Color& value) { colors_[std::string(name)] = value; }
  void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
  void SetVector(std::string_view name, const Vector4& value) {
    vectors_[std::string(name)] = value;
  }
  void SetTexture(std::string_view name, std::shared_ptr<const Texture> value) {
    textures_[std::string(name)] = std::move(value);
  }
  // The value, or `fallback` when the block has none of that name.
  Color GetColor(std::string_view name, const Color& fallback = Color::clear()) const;
  float GetFloat(std::string_view name, float fallback = 0) const;
  Vector4 GetVector(std::string_view name, const Vector4& fallback = {}) const;
  std::shared_ptr<const Texture> GetTexture(std::string_view name) const;
  bool HasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }
  bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

  bool isEmpty() const {
    return colors_.empty() && floats_.empty() && vectors_.empty() && textures_.empty();
  }
  void Clear();

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, std::shared_ptr<const Texture>, std::less<>>& textures() const {
    return textures_;
  }

 private:
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
};

}  // namespace quill::engine
