/*
 * Keeps a draw item's shader properties as a list searched by name from the front. The setters all
 * go through Slot, which reuses the entry of that name or appends one.
 */
#include "render/DrawItem.h"

namespace quill::render {

// The reference points into `properties` and dangles after the next append, so the setters write
// through it at once. A reused entry keeps what its new kind does not set.
ShaderProperty& DrawItem::Slot(const std::string& name, ShaderProperty::Kind kind) {
  for (ShaderProperty& p : properties)
    if (p.name == name) {
      p.kind = kind;
      return p;
    }
  ShaderProperty& added = properties.emplace_back();
  added.name = name;
  added.kind = kind;
  return added;
}

void DrawItem::SetColor(const std::string& name, const engine::Color& color) {
  Slot(name, ShaderProperty::Kind::kColor).value = {color.r, color.g, color.b, color.a};
}

void DrawItem::SetFloat(const std::string& name, float value) {
  Slot(name, ShaderProperty::Kind::kFloat).value = {value, 0, 0, 0};
}

void DrawItem::SetVector(const std::string& name, const Vec4& value) {
  Slot(name, ShaderProperty::Kind::kVector).value = value;
}

void DrawItem::SetTexture(const std::string& name, std::shared_ptr<const engine::Texture> texture) {
  Slot(name, ShaderProperty::Kind::kTexture).texture = std::move(texture);
}

const ShaderProperty* DrawItem::Find(const std::string& name) const {
  for (const ShaderProperty& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace quill::render
