#include "render/GeometryBatch.h"

#include <algorithm>
#include <cmath>

namespace quill::render {

namespace {
// SDL's software triangles read past a texture's last texel at a coordinate of exactly 1
// and overflow on positions far beyond any screen; both are kept in range here, so that
// no mesh (a script's custom one included) can make it read or write out of bounds.
constexpr float kFarthest = 32768;

float Clamped(float value, float low, float high) {
  if (!(value >= low)) return low;  // NaN too
  return value > high ? high : value;
}

// SDL's software triangles also overflow in their texture mapping when a triangle's size
// times its texture's size grows too large (a full-screen 1280 x 720 picture at 1280 x
// 720 is already too much): such triangles are cut into four, again and again, until
// each is small enough. The result is the same picture, as SDL maps affinely anyway.
constexpr double kMostAreaTimesSide = double(1 << 28);

SDL_Vertex Middle(const SDL_Vertex& a, const SDL_Vertex& b) {
  auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
  return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
          {mid(a.color.r, b.color.r), mid(a.color.g, b.color.g), mid(a.color.b, b.color.b),
           mid(a.color.a, b.color.a)},
          {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

double BoxArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  const float x0 = std::min({a.position.x, b.position.x, c.position.x});
  const float x1 = std::max({a.position.x, b.position.x, c.position.x});
  const float y0 = std::min({a.position.y, b.position.y, c.position.y});
  const float y1 = std::max({a.position.y, b.position.y, c.position.y});
  return (double(x1) - x0 + 1) * (double(y1) - y0 + 1);
}

void Cut(std::vector<SDL_Vertex>& vertices, std::vector<int>& out, int a, int b, int c,
         double mostArea, int depth) {
  if (depth >= 16 || BoxArea(vertices[a], vertices[b], vertices[c]) <= mostArea) {
    out.insert(out.end(), {a, b, c});
    return;
  }
  const int ab = static_cast<int>(vertices.size());
  vertices.push_back(Middle(vertices[a], vertices[b]));
  vertices.push_back(Middle(vertices[b], vertices[c]));
  vertices.push_back(Middle(vertices[c], vertices[a]));
  const int bc = ab + 1, ca = ab + 2;
  Cut(vertices, out, a, ab, ca, mostArea, depth + 1);
  Cut(vertices, out, ab, b, bc, mostArea, depth + 1);
  Cut(vertices, out, ca, bc, c, mostArea, depth + 1);
  Cut(vertices, out, ab, bc, ca, mostArea, depth + 1);
}

void CutLargeTriangles(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices,
                       std::vector<int>& scratch, int textureSide) {
  const double mostArea = kMostAreaTimesSide / std::max(1, textureSide);
  bool any = false;
  for (std::size_t t = 0; t + 2 < indices.size() && !any; t += 3)
    any = BoxArea(vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]) >
          mostArea;
  if (!any) return;
  scratch.clear();
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
    Cut(vertices, scratch, indices[t], indices[t + 1], indices[t + 2], mostArea, 0);
  indices.swap(scratch);
}

void KeepInRange(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices,
                 std::vector<int>& scratch, SDL_Texture* texture) {
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  int w = 0, h = 0;
  if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0 && w > 0 && h > 0) {
    u0 = 0.5f / static_cast<float>(w);
    u1 = 1.0f - u0;
    v0 = 0.5f / static_cast<float>(h);
    v1 = 1.0f - v0;
  }
  for (SDL_Vertex& v : vertices) {
    v.position.x = Clamped(v.position.x, -kFarthest, kFarthest);
    v.position.y = Clamped(v.position.y, -kFarthest, kFarthest);
    v.tex_coord.x = Clamped(v.tex_coord.x, u0, u1);
    v.tex_coord.y = Clamped(v.tex_coord.y, v0, v1);
  }
  if (texture) CutLargeTriangles(vertices, indices, scratch, std::max(w, h));
}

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
  KeepInRange(vertices_, indices_, scratch_, texture_);
  if (record_) record_->push_back({texture_, clipped_, clip_, vertices_, indices_});
  SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
  ++drawCalls_;
  triangles_ += static_cast<int>(indices_.size() / 3);
  vertices_.clear();
  indices_.clear();
}

}  // namespace quill::render
