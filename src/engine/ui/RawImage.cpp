/*
 * Keeps a texture and its UV rectangle; changing either marks the vertices dirty, and
 * OnPopulateMesh passes the current values to AddRectQuad.
 */
#include "engine/ui/RawImage.h"

#include "engine/ui/Image.h"

namespace quill::engine::ui {

void RawImage::SetTexture(std::shared_ptr<const Texture> texture) {
  texture_ = std::move(texture);
  SetVerticesDirty();
}

void RawImage::SetUvRect(const Rect& value) {
  uvRect_ = value;
  SetVerticesDirty();
}

void RawImage::OnPopulateMesh(MeshBuilder& builder, const Rect& rect) {
  AddRectQuad(builder, rect, uvRect_, vertexColor());
}

}  // namespace quill::engine::ui
