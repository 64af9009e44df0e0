/*
 * Builds the mesh of a sprite image and keeps its settings. OnPopulateMesh converts the sprite's
 * pixel rectangle to texture coordinates once, then picks the simple, sliced or filled layout, all
 * of which emit their quads through AddRectQuad. The setters mark the mesh dirty, so their effect
 * appears at the next mesh() call.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteLibrary.h"

namespace quill::engine::ui {

void AddRectQuad(MeshBuilder& builder, const Rect& p, const Rect& uv, const Color& c) {
  builder.AddQuad({{p.xMin(), p.yMin(), 0}, c, {uv.xMin(), uv.yMin()}},
                  {{p.xMin(), p.yMax(), 0}, c, {uv.xMin(), uv.yMax()}},
                  {{p.xMax(), p.yMax(), 0}, c, {uv.xMax(), uv.yMax()}},
                  {{p.xMax(), p.yMin(), 0}, c, {uv.xMax(), uv.yMin()}});
}

void Image::SetSprite(std::shared_ptr<const Sprite> sprite) {
  sprite_ = std::move(sprite);
  // The name follows the sprite because WriteFields saves the name, not the sprite; setting null
  // clears it, and no sprite is saved.
  spriteName_ = sprite_ ? sprite_->name : std::string();
  SetVerticesDirty();
}

void Image::SetType(Type value) {
  type_ = value;
  SetVerticesDirty();
}

void Image::SetFillAmount(float value) {
  // NaN is tested first because std::clamp compares with < and would pass it through unchanged.
  fillAmount_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod value) {
  fillMethod_ = value;
  SetVerticesDirty();
}

void Image::SetFillOrigin(int value) {
  fillOrigin_ = value == 1 ? 1 : 0;
  SetVerticesDirty();
}

Vector2 Image::nativeSize() const {
  return sprite_ ? Vector2(sprite_->rect.width, sprite_->rect.height) : Vector2();
}

void Image::SetNativeSize() {
  if (sprite_) rectTransform().SetSizeDelta(nativeSize());
}

Rect Image::SpriteUv() const {
  // Without a usable texture the full 0..1 range is returned, which also keeps the divisions below
  // away from zero.
  if (!sprite_ || !sprite_->texture || sprite_->texture->width <= 0 ||
      sprite_->texture->height <= 0)
    return {0, 0, 1, 1};
  float w = static_cast<float>(sprite_->texture->width);
  float h = static_cast<float>(sprite_->texture->height);
  const Rect& r = sprite_->rect;
  // Pixels divided by the texture size: a sprite at x 32, 64 wide, on a texture 256 wide gives u
  // from 0.125 with width 0.25.
  return {r.x / w, r.y / h, r.width / w, r.height / h};
}

void Image::OnPopulateMesh(MeshBuilder& builder, const Rect& rect) {
  Rect uv = SpriteUv();
  // A sliced image without a sprite or without borders has nothing to keep unstretched and falls
  // through to the single simple quad.
  if (type_ == Type::Sliced && sprite_ && sprite_->border.any()) {
    PopulateSliced(builder, rect, uv);
  } else if (type_ == Type::Filled) {
    PopulateFilled(builder, rect, uv);
  } else {
    AddRectQuad(builder, rect, uv, vertexColor());
  }
}

// Nine quads: the corners keep the border's size (shrunk together when the rectangle is
// smaller than both borders), the edges stretch along one axis, the centre along both.
void Image::PopulateSliced(MeshBuilder& builder, const Rect& rect, const Rect& uv) {
  const SpriteBorder& b = sprite_->border;
  // Scale for a pair of opposite borders, 1 when they fit. Borders of 30 and 30 in a length of 40
  // give 40 / 60, so each becomes 20 and the middle vanishes. The sum > 0 test prevents dividing
  // by zero when there are no borders.
  auto fit = [](float low, float high, float length) {
    float sum = low + high;
    return sum > length && sum > 0 ? length / sum : 1.0f;
  };
  float sx = fit(b.left, b.right, rect.width);
  float sy = fit(b.bottom, b.top, rect.height);
  float xs[4] = {rect.xMin(), rect.xMin() + b.left * sx, rect.xMax() - b.right * sx, rect.xMax()};
  float ys[4] = {rect.yMin(), rect.yMin() + b.bottom * sy, rect.yMax() - b.top * sy, rect.yMax()};
  // Texture units per sprite pixel. The texture cuts use the unshrunk borders, so a shrunken
  // corner still shows its whole picture, only smaller. An empty sprite rectangle gives 0 instead
  // of a division by zero.
  float tw = sprite_->rect.width > 0 ? uv.width / sprite_->rect.width : 0;
  float th = sprite_->rect.height > 0 ? uv.height / sprite_->rect.height : 0;
  float us[4] = {uv.xMin(), uv.xMin() + b.left * tw, uv.xMax() - b.right * tw, uv.xMax()};
  float vs[4] = {uv.yMin(), uv.yMin() + b.bottom * th, uv.yMax() - b.top * th, uv.yMax()};
  Color c = vertexColor();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Cells without area are left out, such as the column of a missing border or a middle
      // squeezed to nothing, so fewer than nine quads may result.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      AddRectQuad(builder, {xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                  {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]}, c);
    }
  }
}

void Image::PopulateFilled(MeshBuilder& builder, const Rect& rect, const Rect& uv) {
  // Nothing is added at 0, which leaves the mesh empty instead of holding a quad without area.
  if (fillAmount_ <= 0) return;
  Rect p = rect;
  Rect t = uv;
  bool horizontal = fillMethod_ == FillMethod::Horizontal;
  float keep = fillAmount_;
  if (horizontal) {
    // Position and texture are cut by the same fraction, so the picture is cropped and not
    // squeezed. With width 200, amount 0.25 and origin 1, the quad is the rightmost 50 units and
    // shows the last quarter of the sprite.
    if (fillOrigin_ == 1) {
      p.x = rect.xMax() - rect.width * keep;
      t.x = uv.xMax() - uv.width * keep;
    }
    p.width = rect.width * keep;
    t.width = uv.width * keep;
  } else {
    if (fillOrigin_ == 1) {
      p.y = rect.yMax() - rect.height * keep;
      t.y = uv.yMax() - uv.height * keep;
    }
    p.height = rect.height * keep;
    t.height = uv.height * keep;
  }
  AddRectQuad(builder, p, t, vertexColor());
}

namespace {
Image::Type TypeByName(const std::string& name) {
  if (name == "Simple") return Image::Type::Simple;
  if (name == "Sliced") return Image::Type::Sliced;
  if (name == "Filled") return Image::Type::Filled;
  throw std::invalid_argument("field \"type\" must be Simple, Sliced or Filled, not \"" + name +
                              "\"");
}
const char* ImageTypeName(Image::Type type) {
  switch (type) {
    case Image::Type::Sliced:
      return "Sliced";
    case Image::Type::Filled:
      return "Filled";
    default:
      return "Simple";
  }
}
}  // namespace

void Image::ReadFields(const nlohmann::json& f) {
  Graphic::ReadFields(f);
  // Seeded with the current type, so the name checked by TypeByName is valid unless the read
  // replaces it with an unknown one, which throws.
  std::string typeName = ImageTypeName(type_);
  FieldValues::Read(f, "type", typeName);
  type_ = TypeByName(typeName);
  FieldValues::Read(f, "fillAmount", fillAmount_);
  // Read writes the member directly, so the limits of SetFillAmount are applied again here.
  fillAmount_ = std::isnan(fillAmount_) ? 0.0f : std::clamp(fillAmount_, 0.0f, 1.0f);
  std::string method = fillMethod_ == FillMethod::Vertical ? "Vertical" : "Horizontal";
  FieldValues::Read(f, "fillMethod", method);
  // Unlike the type, an unknown method is not refused: whatever is not "Vertical" becomes
  // Horizontal.
  fillMethod_ = method == "Vertical" ? FillMethod::Vertical : FillMethod::Horizontal;
  FieldValues::Read(f, "fillOrigin", fillOrigin_);
  FieldValues::Read(f, "sprite", spriteName_);
  if (!spriteName_.empty()) {
    // When the lookup finds nothing, spriteName_ stays as read, so WriteFields still saves the
    // reference.
    sprite_ = SpriteLibrary::Instance().FindSprite(spriteName_);
    if (!sprite_) LogWarning("Image: no sprite named \"" + spriteName_ + "\"; drawn without one");
  }
}

nlohmann::json Image::WriteFields() const {
  nlohmann::json f = Graphic::WriteFields();
  f["type"] = ImageTypeName(type_);
  f["fillAmount"] = fillAmount_;
  f["fillMethod"] = fillMethod_ == FillMethod::Vertical ? "Vertical" : "Horizontal";
  f["fillOrigin"] = fillOrigin_;
  if (!spriteName_.empty()) f["sprite"] = spriteName_;
  return f;
}

}  // namespace quill::engine::ui
