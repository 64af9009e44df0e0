/*
 * Turns a sprite into one coloured quad in the object's local space, and loads and saves the
 * renderer's fields. ReadFields resolves the stored name through SpriteLibrary once, and BuildMesh
 * then works from the resolved sprite alone.
 */
#include "engine/ui/SpriteRenderer.h"

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/ui/SpriteLibrary.h"

namespace quill::engine::ui {

QUILL_REGISTER_COMPONENT(SpriteRenderer);

void SpriteRenderer::BuildMesh(MeshBuilder& out) const {
  out.Clear();
  // Written as a negated comparison so that a NaN scale is refused along with zero and negative
  // ones, before it is used as a divisor.
  if (!sprite_ || !(sprite_->pixelsPerUnit > 0)) return;
  const Rect& r = sprite_->rect;
  const float w = r.width / sprite_->pixelsPerUnit, h = r.height / sprite_->pixelsPerUnit;
  // The pivot is a fraction of the size: 200 by 100 pixels at 100 per unit with pivot (0.5, 0.5)
  // puts the lower-left corner at (-1, -0.5).
  const float x0 = -sprite_->pivot.x * w, y0 = -sprite_->pivot.y * h;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (sprite_->texture && sprite_->texture->width > 0 && sprite_->texture->height > 0) {
    const float tw = static_cast<float>(sprite_->texture->width);
    const float th = static_cast<float>(sprite_->texture->height);
    u0 = r.x / tw;
    v0 = r.y / th;
    u1 = (r.x + r.width) / tw;
    v1 = (r.y + r.height) / th;
  }
  out.AddQuad({{x0, y0, 0}, color_, {u0, v0}}, {{x0, y0 + h, 0}, color_, {u0, v1}},
              {{x0 + w, y0 + h, 0}, color_, {u1, v1}}, {{x0 + w, y0, 0}, color_, {u1, v0}});
}

void SpriteRenderer::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "color", color_);
  FieldValues::Read(f, "sortingOrder", sortingOrder_);
  FieldValues::Read(f, "sprite", spriteName_);
  if (!spriteName_.empty()) {
    sprite_ = SpriteLibrary::Instance().FindSprite(spriteName_);
    if (!sprite_)
      LogWarning("SpriteRenderer: no sprite named \"" + spriteName_ + "\"; nothing is drawn");
  }
}

nlohmann::json SpriteRenderer::WriteFields() const {
  nlohmann::json f = {{"color", FieldValues::Write(color_)}, {"sortingOrder", sortingOrder_}};
  if (!spriteName_.empty()) f["sprite"] = spriteName_;
  return f;
}

}  // namespace quill::engine::ui
