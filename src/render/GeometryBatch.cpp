#include "render/GeometryBatch.h"

namespace quill::render {

namespace {
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
}  // namespace

void GeometryBatch::Begin(SDL_Renderer* renderer) {
  renderer_ = renderer;
  texture_ = nullptr;
  clipped_ = false;
  clipApplied_ = false;
  vertices_.clear();
  indices_.clear();
  drawCalls_ = 0;
  triangles_ = 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void GeometryBatch::Use(SDL_Texture* texture, const SDL_Rect* clip) {
  const bool sameClip = clip ? clipped_ && SameRect(*clip, clip_) : !clipped_;
  if (texture == texture_ && sameClip) return;
  Flush();
  texture_ = texture;
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
}

int GeometryBatch::AddVertices(const SDL_Vertex* vertices, int count) {
  const int base = nextVertex();
  vertices_.insert(vertices_.end(), vertices, vertices + count);
  return base;
}

void GeometryBatch::Flush() {
  if (indices_.empty() || !renderer_) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  const bool clipSame = clipped_ ? clipApplied_ && SameRect(clip_, appliedClip_) : !clipApplied_;
  if (!clipSame) {
    SDL_RenderSetClipRect(renderer_, clipped_ ? &clip_ : nullptr);
    clipApplied_ = clipped_;
    appliedClip_ = clip_;
  }
  if (record_) record_->push_back({texture_, clipped_, clip_, vertices_, indices_});
  SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
  ++drawCalls_;
  triangles_ += static_cast<int>(indices_.size() / 3);
  vertices_.clear();
  indices_.clear();
}

}  // namespace quill::render
