#include "render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/components/Camera.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/ScreenPainter.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/world/MeshFilter.h"
#include "engine/world/MeshRenderer.h"

namespace quill::render {

namespace {

SDL_Color ToSdl(const engine::Color& c) {
  return {engine::Color::ToByte(c.r), engine::Color::ToByte(c.g), engine::Color::ToByte(c.b),
          engine::Color::ToByte(c.a)};
}

std::shared_ptr<const engine::Texture> SharedTexture(engine::ui::Graphic& graphic) {
  if (auto* image = dynamic_cast<engine::ui::Image*>(&graphic))
    return image->sprite() ? image->sprite()->texture : nullptr;
  if (auto* raw = dynamic_cast<engine::ui::RawImage*>(&graphic)) return raw->texture();
  return nullptr;
}

// This renderer draws textured coloured triangles: the material's colour, main texture
// offset and scale and the property block's "_Tex_Color" are folded into the vertices.
void ToBuilder(const engine::Mesh& mesh, const engine::Renderer* renderer,
               engine::ui::MeshBuilder& out) {
  out.Clear();
  engine::Color tint = engine::Color::white();
  engine::Vector2 offset(0, 0), scale(1, 1);
  if (renderer) {
    if (const auto& m = renderer->sharedMaterial()) {
      tint = m->color();
      offset = m->mainTextureOffset();
      scale = m->mainTextureScale();
      if (m->HasProperty("_Tex_Color")) {
        const engine::Color c =
            renderer->propertyBlock().GetColor("_Tex_Color", m->GetColor("_Tex_Color"));
        tint = {tint.r * c.r, tint.g * c.g, tint.b * c.b, tint.a * c.a};
      }
    }
  }
  const std::size_t n = mesh.vertices.size();
  out.Reserve(n, mesh.triangles().size());
  for (std::size_t i = 0; i < n; ++i) {
    engine::Color c = i < mesh.colors.size() ? mesh.colors[i] : engine::Color::white();
    c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    engine::Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : engine::Vector2();
    out.AddVert(mesh.vertices[i], c, {uv.x * scale.x + offset.x, uv.y * scale.y + offset.y});
  }
  const auto& idx = mesh.triangles();
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3)
    out.AddTriangle(static_cast<int>(idx[t]), static_cast<int>(idx[t + 1]),
                    static_cast<int>(idx[t + 2]));
}

}  // namespace

Renderer::Renderer() {
  glyphs_.OnStartOver([this] { batch_.Flush(); });
}

Renderer::~Renderer() {
  if (painter_) {
    if (auto* painter = engine::ScreenPainter::InstanceIfMade()) painter->Set(nullptr);
  }
  // Textures belong to the SDL renderer: they go before it.
  textures_.Reset(nullptr, 0);
  glyphs_.Reset(nullptr);
}

bool Renderer::AttachFrameBuffer() {
  std::string error;
  engine::World& world = engine::World::Current();
  device_ = RenderDevice::ForFrameBuffer(world.frameBuffer(), error);
  if (!device_) {
    engine::LogError("Headless drawing is off: " + error);
    return false;
  }
  engine::ScreenPainter::Instance().Set([this] { DrawToFrameBuffer(); });
  painter_ = true;
  return true;
}

bool Renderer::AttachWindow(SDL_Window* window) {
  std::string error;
  textures_.Reset(nullptr, 0);
  glyphs_.Reset(nullptr);
  device_ = RenderDevice::ForWindow(window, error);
  if (!device_) {
    engine::LogError("Window drawing is off: " + error);
    return false;
  }
  engine::ScreenPainter::Instance().Set([this] { DrawToFrameBuffer(); });
  painter_ = true;
  return true;
}

bool Renderer::Ready() {
  if (!device_) return false;
  if (!device_->Follow(engine::World::Current().frameBuffer())) return false;
  if (device_->generation() != deviceGeneration_) {
    deviceGeneration_ = device_->generation();
    textures_.Reset(device_->renderer(), device_->maxTextureSide());
    glyphs_.Reset(device_->renderer());
  }
  return true;
}

void Renderer::DrawFrame() {
  const auto start = std::chrono::steady_clock::now();
  if (!Ready()) return;
  SDL_Renderer* r = device_->renderer();
  if (device_->windowed()) device_->NoteWindowSize();
  SDL_RenderSetClipRect(r, nullptr);
  const SDL_Color c = ToSdl(clear_);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderClear(r);
  batch_.Begin(r);
  stats_ = DrawStats{};
  ++framesDrawn_;
  DrawWorld();
  DrawCanvases();
  DrawOverlay();
  batch_.Flush();
  SDL_RenderSetClipRect(r, nullptr);
  if (!device_->windowed()) SDL_RenderFlush(r);
  textures_.EndFrame();
  stats_.drawCalls = batch_.drawCalls();
  stats_.triangles = batch_.triangles();
  stats_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::Present() {
  if (device_) device_->Present();
}

const engine::FrameBuffer& Renderer::DrawToFrameBuffer() {
  engine::FrameBuffer& frame = engine::World::Current().frameBuffer();
  DrawFrame();
  if (device_) device_->ReadBack(frame);
  return frame;
}

// Each camera, in drawing order, fills its rectangle with its background colour (unless
// that is transparent) and draws the world's renderers its culling mask sees: by sorting
// order, then from far to near, then in scene order.
void Renderer::DrawWorld() {
  std::vector<engine::Camera*> cameras = engine::Camera::allCameras();
  if (cameras.empty()) return;
  engine::Scene& scene = engine::World::Current().scene();
  worldItems_.clear();
  for (engine::ui::SpriteRenderer* sprite : scene.FindObjectsOfType<engine::ui::SpriteRenderer>()) {
    if (!sprite->enabled() || !sprite->sprite()) continue;
    WorldItem item;
    item.object = sprite->gameObject();
    item.sprite = sprite;
    item.order = sprite->sortingOrder();
    item.texture = textures_.Get(sprite->sprite()->texture.get(), sprite->sprite()->texture);
    worldItems_.push_back(item);
  }
  for (engine::MeshFilter* filter : scene.FindObjectsOfType<engine::MeshFilter>()) {
    if (!filter->sharedMesh() || filter->sharedMesh()->triangles().empty()) continue;
    WorldItem item;
    item.object = filter->gameObject();
    item.mesh = filter->sharedMesh().get();
    if (auto* meshRenderer = item.object->GetComponent<engine::MeshRenderer>()) {
      if (!meshRenderer->enabled()) continue;
      item.renderer = meshRenderer;
      item.order = meshRenderer->sortingOrder;
      const auto texture = meshRenderer->texture();
      item.texture = textures_.Get(texture.get(), texture);
    }
    worldItems_.push_back(item);
  }
  for (auto* skinned : scene.FindObjectsOfType<engine::SkinnedMeshRenderer>()) {
    if (!skinned->enabled() || !skinned->sharedMesh()) continue;
    WorldItem item;
    item.object = skinned->gameObject();
    item.renderer = skinned;
    item.skinned = skinned;
    item.mesh = skinned->sharedMesh().get();
    item.order = skinned->sortingOrder;
    const auto texture = skinned->texture();
    item.texture = textures_.Get(texture.get(), texture);
    worldItems_.push_back(item);
  }
  for (engine::Camera* camera : cameras) DrawCamera(*camera);
}

void Renderer::DrawCamera(engine::Camera& camera) {
  const engine::Rect px = camera.pixelRect();
  const float h = static_cast<float>(device_->height());
  SDL_Rect clip{static_cast<int>(std::lround(px.xMin())),
                static_cast<int>(std::lround(h - px.yMax())),
                static_cast<int>(std::lround(px.width)), static_cast<int>(std::lround(px.height))};
  if (clip.w <= 0 || clip.h <= 0) return;
  const engine::Color bg = camera.backgroundColor();
  if (bg.a > 0) {
    batch_.Use(nullptr, &clip);
    const SDL_Color c = ToSdl({bg.r, bg.g, bg.b, 1});
    const float x0 = static_cast<float>(clip.x), y0 = static_cast<float>(clip.y);
    const float x1 = x0 + static_cast<float>(clip.w), y1 = y0 + static_cast<float>(clip.h);
    const SDL_Vertex quad[4] = {
        {{x0, y0}, c, {0, 0}}, {{x1, y0}, c, {0, 0}}, {{x1, y1}, c, {0, 0}}, {{x0, y1}, c, {0, 0}}};
    const int b = batch_.AddVertices(quad, 4);
    for (int i : {0, 1, 2, 2, 3, 0}) batch_.AddIndex(b + i);
  }
  const engine::Matrix4x4 view = camera.worldToCameraMatrix();
  std::vector<WorldItem*> seen;
  for (WorldItem& item : worldItems_) {
    if (!camera.Sees(*item.object)) continue;
    item.depth = view.MultiplyPoint3x4(item.object->transform()->position()).z;
    seen.push_back(&item);
  }
  std::stable_sort(seen.begin(), seen.end(), [](const WorldItem* a, const WorldItem* b) {
    return a->order != b->order ? a->order < b->order : a->depth > b->depth;
  });
  for (WorldItem* item : seen) {
    if (item->sprite) {
      item->sprite->BuildMesh(spriteMesh_);
    } else {
      const engine::Mesh* mesh = item->mesh;
      if (item->skinned) {
        item->skinned->BakeMesh(skinnedMesh_);
        mesh = &skinnedMesh_;
      }
      ToBuilder(*mesh, item->renderer, spriteMesh_);
    }
    DrawWorldMesh(camera, spriteMesh_, item->object->transform()->localToWorldMatrix(),
                  item->texture, clip);
    ++stats_.graphics;
  }
}

// Vertices behind the camera's near plane drop their triangles (a mesh crossing the
// camera is not cut, only left out there).
void Renderer::DrawWorldMesh(engine::Camera& camera, const engine::ui::MeshBuilder& mesh,
                             const engine::Matrix4x4& toWorld, SDL_Texture* texture,
                             const SDL_Rect& clip) {
  const std::size_t n = mesh.vertexCount();
  const float h = static_cast<float>(device_->height());
  textVertices_.resize(n);
  dropped_.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const engine::ui::UIVertex& v = mesh.vertex(i);
    const engine::Vector3 s = camera.WorldToScreenPoint(toWorld.MultiplyPoint3x4(v.position));
    dropped_[i] = !(s.z >= camera.nearClipPlane()) || !std::isfinite(s.x) || !std::isfinite(s.y);
    textVertices_[i] = {{s.x, h - s.y}, ToSdl(v.color), {v.uv.x, 1.0f - v.uv.y}};
  }
  batch_.Use(texture, &clip);
  const int base = batch_.AddVertices(textVertices_.data(), static_cast<int>(n));
  const auto& idx = mesh.indices();
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const auto a = static_cast<std::size_t>(idx[t]), b = static_cast<std::size_t>(idx[t + 1]),
               c = static_cast<std::size_t>(idx[t + 2]);
    if (dropped_[a] || dropped_[b] || dropped_[c]) continue;
    batch_.AddIndex(base + idx[t]);
    batch_.AddIndex(base + idx[t + 1]);
    batch_.AddIndex(base + idx[t + 2]);
  }
}

void Renderer::DrawCanvases() {
  engine::World& world = engine::World::Current();
  drawList_.Refresh(world.scene());
  for (const engine::ui::UIDrawEntry& entry : drawList_.entries()) DrawGraphic(entry);
}

// World space of a screen canvas is screen pixels from the lower left; SDL counts rows
// from the top.
bool Renderer::ClipFor(const engine::ui::UIDrawEntry& entry, SDL_Rect& clip) const {
  const float h = static_cast<float>(device_->height());
  const int x0 = static_cast<int>(std::floor(entry.clip.xMin() + 0.5f));
  const int x1 = static_cast<int>(std::floor(entry.clip.xMax() + 0.5f));
  const int top = static_cast<int>(std::floor(h - entry.clip.yMax() + 0.5f));
  const int bottom = static_cast<int>(std::floor(h - entry.clip.yMin() + 0.5f));
  clip = {x0, top, x1 - x0, bottom - top};
  return clip.w > 0 && clip.h > 0;
}

SDL_Vertex Renderer::ToScreen(const engine::Matrix4x4& toWorld, const engine::ui::UIVertex& v,
                              float u, float v2) const {
  const engine::Vector3 p = toWorld.MultiplyPoint3x4(v.position);
  SDL_Vertex out;
  out.position = {p.x, static_cast<float>(device_->height()) - p.y};
  out.color = ToSdl(v.color);
  out.tex_coord = {u, v2};
  return out;
}

void Renderer::DrawGraphic(const engine::ui::UIDrawEntry& entry) {
  if (!engine::Object::Find(entry.graphicId)) return;
  SDL_Rect clip;
  if (entry.clipped && !ClipFor(entry, clip)) return;  // masked away entirely
  const SDL_Rect* clipArg = entry.clipped ? &clip : nullptr;
  engine::ui::Graphic& graphic = *entry.graphic;
  ++stats_.graphics;
  if (auto* text = dynamic_cast<engine::ui::Text*>(&graphic)) {
    DrawText(*text, entry, clipArg);
    return;
  }
  const engine::ui::MeshBuilder& mesh = graphic.mesh();
  if (mesh.indexCount() == 0) return;
  SDL_Texture* texture = textures_.Get(graphic.mainTexture(), SharedTexture(graphic));
  batch_.Use(texture, clipArg);
  const int base = batch_.nextVertex();
  for (const engine::ui::UIVertex& v : mesh.vertices())
    batch_.AddVertex(ToScreen(entry.localToWorld, v, v.uv.x, 1.0f - v.uv.y));
  for (int i : mesh.indices()) batch_.AddIndex(base + i);
}

// A text's mesh has one quad per character with texture coordinates 0..1 over the quad;
// each is mapped onto the glyph's cell of the atlas. Meshes that mesh modifiers turned
// into triangle streams (six vertices a quad) and copies of the quads (shadows, outlines)
// map the same way, character by character.
void Renderer::DrawText(engine::ui::Text& text, const engine::ui::UIDrawEntry& entry,
                        const SDL_Rect* clip) {
  const engine::ui::MeshBuilder& mesh = text.mesh();
  const std::u32string& chars = text.characters();
  std::shared_ptr<engine::ui::Font> font = text.font();
  if (mesh.indexCount() == 0 || chars.empty() || !font || !glyphs_.texture()) return;
  const std::size_t n = mesh.vertexCount();
  const bool stream = mesh.indexCount() == n && n % 6 == 0 && n != chars.size() * 4;
  const std::size_t perChar = stream ? 6 : 4;
  // The atlas may start over while this text's glyphs are looked up; the cells found
  // before are then stale, so the text is mapped again on the fresh atlas.
  dropped_.assign(n, false);
  std::vector<SDL_Vertex>& vertices = textVertices_;
  vertices.resize(n);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int generation = glyphs_.generation();
    for (std::size_t q = 0; q * perChar < n; ++q) {
      const std::size_t k = q % chars.size();
      const char32_t ch = chars[k];
      const std::size_t first = q * perChar;
      const std::size_t last = std::min(n, first + perChar);
      bool drop = !text.IsVisibleCharacter(k) || ch == U' ';
      GlyphCell cell;
      if (!drop) {
        cell = glyphs_.Get(*font, ch, text.CharacterSize(k));
        drop = cell.empty;
      }
      for (std::size_t i = first; i < last; ++i) {
        const engine::ui::UIVertex& v = mesh.vertex(i);
        dropped_[i] = drop;
        vertices[i] = ToScreen(entry.localToWorld, v, cell.u0 + v.uv.x * (cell.u1 - cell.u0),
                               cell.v1 - v.uv.y * (cell.v1 - cell.v0));
      }
    }
    if (glyphs_.generation() == generation) break;
  }
  batch_.Use(glyphs_.texture(), clip);
  const int base = batch_.AddVertices(vertices.data(), static_cast<int>(n));
  const auto& idx = mesh.indices();
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const int a = idx[t], b = idx[t + 1], c = idx[t + 2];
    if (dropped_[static_cast<std::size_t>(a)] || dropped_[static_cast<std::size_t>(b)] ||
        dropped_[static_cast<std::size_t>(c)])
      continue;
    batch_.AddIndex(base + a);
    batch_.AddIndex(base + b);
    batch_.AddIndex(base + c);
  }
}

void Renderer::DrawOverlay() {
  if (overlay_.empty() || !glyphs_.texture()) return;
  std::shared_ptr<engine::ui::Font> font = engine::ui::FontLibrary::Instance().Default();
  if (!font) return;
  constexpr int kSize = 16;
  constexpr float kMargin = 6;
  const engine::ui::LineMetrics lines = font->Lines(kSize);
  float widest = 0;
  for (const std::string& line : overlay_) {
    float w = 0;
    for (unsigned char ch : line) w += font->Glyph(ch, kSize).advance;
    widest = std::max(widest, w);
  }
  const float boxH = lines.height * static_cast<float>(overlay_.size()) + 2 * kMargin;
  const float boxW = widest + 2 * kMargin;
  batch_.Use(nullptr, nullptr);
  const SDL_Color shade{0, 0, 0, 170};
  const SDL_Vertex box[4] = {{{0, 0}, shade, {0, 0}},
                             {{boxW, 0}, shade, {0, 0}},
                             {{boxW, boxH}, shade, {0, 0}},
                             {{0, boxH}, shade, {0, 0}}};
  int b = batch_.AddVertices(box, 4);
  for (int i : {0, 1, 2, 2, 3, 0}) batch_.AddIndex(b + i);
  const SDL_Color ink{255, 255, 255, 255};
  float baseline = kMargin + lines.ascender;
  for (const std::string& line : overlay_) {
    float x = kMargin;
    for (unsigned char ch : line) {
      const GlyphCell cell = glyphs_.Get(*font, ch, kSize);
      const float advance = font->Glyph(ch, kSize).advance;
      if (!cell.empty) {
        batch_.Use(glyphs_.texture(), nullptr);
        const float l = x + cell.left, t = baseline - cell.top;
        const SDL_Vertex q[4] = {{{l, t}, ink, {cell.u0, cell.v0}},
                                 {{l + cell.width, t}, ink, {cell.u1, cell.v0}},
                                 {{l + cell.width, t + cell.height}, ink, {cell.u1, cell.v1}},
                                 {{l, t + cell.height}, ink, {cell.u0, cell.v1}}};
        b = batch_.AddVertices(q, 4);
        for (int i : {0, 1, 2, 2, 3, 0}) batch_.AddIndex(b + i);
      }
      x += advance;
    }
    baseline += lines.height;
  }
}

}  // namespace quill::render
