/*
 * Draws a frame in layers into an offscreen target: the world's cameras, then the UI canvases,
 * then the text overlay. An Attach call supplies a way to make a GL context, and Ready uses it
 * again after a loss, so all GL state can be rebuilt through Forget and Adopt. DrawFrame gathers
 * UI triangles in one batch, which is flushed at the end or when the glyph atlas must empty a page
 * in use. The flag drawn_ ties the steps together: Present and ReadBack act only after a DrawFrame
 * that ran to its end.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/ScreenPainter.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

namespace quill::render {

namespace {

// An Image without a sprite, and a graphic that is neither Image nor RawImage, give null.
std::shared_ptr<const engine::Texture> SharedTexture(engine::ui::Graphic& graphic) {
  if (auto* image = dynamic_cast<engine::ui::Image*>(&graphic))
    return image->sprite() ? image->sprite()->texture : nullptr;
  if (auto* raw = dynamic_cast<engine::ui::RawImage*>(&graphic)) return raw->texture();
  return nullptr;
}

// The same filter serves shrinking and enlarging. Neither filter used here reads mipmaps, so
// textures need none, and a bound sampler overrides the texture's own settings.
GLuint MakeSampler(GLint filter, GLint wrap) {
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
  return sampler;
}

}  // namespace

Renderer::Renderer() {
  // Triangles already gathered point at cells of the page about to be emptied, so they are sent
  // while its glyphs are still there.
  glyphs_.OnEvict([this] { batch_.Flush(); });
}

Renderer::~Renderer() {
  if (painter_) {
    // The painter's callback captures this renderer, so it is taken back before anything is torn
    // down.
    if (auto* painter = engine::ScreenPainter::InstanceIfMade()) painter->Set(nullptr);
  }
  // Names are deleted only in a context that is current and not lost. The context itself goes
  // last, because the deletions need it.
  const bool alive = context_ && context_->MakeCurrent() && !context_->CheckLost();
  Forget(alive);
  context_.reset();
}

// Leaves the glyph atlas and the timer switched off until Adopt turns them on for a new context.
// Item sources and the overlay text hold no GL names and stay.
void Renderer::Forget(bool contextAlive) {
  target_.Reset(contextAlive);
  textures_.Reset(0, contextAlive);
  glyphs_.Reset(false, contextAlive);
  shaders_.Reset(contextAlive);
  meshes_.Reset(contextAlive);
  batch_.Reset(contextAlive);
  world_.Reset(contextAlive);
  timer_.Reset(false, contextAlive);
  if (contextAlive) {
    if (pointSampler_) glDeleteSamplers(1, &pointSampler_);
    if (smoothSampler_) glDeleteSamplers(1, &smoothSampler_);
  }
  pointSampler_ = smoothSampler_ = 0;
  drawn_ = false;
}

// The resets pass false for a live context because old names mean nothing in the new one, and
// deleting them here could hit its objects. On failure context_ stays set, so the callers clear
// it.
bool Renderer::Adopt(std::unique_ptr<GlContext> context) {
  context_ = std::move(context);
  if (!context_->MakeCurrent()) return false;
  const GlInfo& info = context_->info();
  textures_.Reset(info.maxTextureSide, false);
  glyphs_.Reset(true, false);
  timer_.Reset(info.timerQueries, false);
  // Pictures of the UI are sampled exactly and clamped at their edges; the smooth sampler repeats,
  // for the world's surfaces.
  pointSampler_ = MakeSampler(GL_NEAREST, GL_CLAMP_TO_EDGE);
  smoothSampler_ = MakeSampler(GL_LINEAR, GL_REPEAT);
  return true;
}

bool Renderer::AttachFrameBuffer(ContextMaker maker) {
  // Kept beyond this call, since Ready makes the replacement for a lost context with it.
  maker_ = maker ? std::move(maker) : ContextMaker(GlContext::Headless);
  std::string error;
  std::unique_ptr<GlContext> made = maker_(error);
  if (!made || !Adopt(std::move(made))) {
    context_.reset();
    engine::LogError("Headless drawing is off: " + (error.empty() ? "no context" : error));
    return false;
  }
  engine::LogInfo("Headless drawing with " + context_->info().version + " on \"" +
                  context_->info().renderer + "\"");
  // Set only once a context works, so a failed attach leaves the painter alone.
  engine::ScreenPainter::Instance().Set([this] { DrawToFrameBuffer(); });
  painter_ = true;
  return true;
}

// Makes no context yet: the flag has Ready make one at the first draw, so a failure shows there
// and not here.
void Renderer::AttachFrameBufferWhenRead(ContextMaker maker) {
  maker_ = maker ? std::move(maker) : ContextMaker(GlContext::Headless);
  makeWhenRead_ = true;
  engine::ScreenPainter::Instance().Set([this] { DrawToFrameBuffer(); });
  painter_ = true;
}

bool Renderer::AttachWindow(SDL_Window* window) {
  // The window pointer is kept in the maker and used again after a context loss, so the window
  // must outlive the renderer's drawing.
  maker_ = [window](std::string& error) { return GlContext::ForWindow(window, error); };
  std::string error;
  std::unique_ptr<GlContext> made = maker_(error);
  if (!made || !Adopt(std::move(made))) {
    context_.reset();
    engine::LogError("Window drawing is off: " + (error.empty() ? "no context" : error));
    return false;
  }
  engine::ScreenPainter::Instance().Set([this] { DrawToFrameBuffer(); });
  painter_ = true;
  return true;
}

int Renderer::AddItemSource(ItemSource source) {
  // Ids count upward, so the id of a removed source does not come to mean a later one. Sources run
  // in the order they were added.
  sources_.emplace_back(++nextSource_, std::move(source));
  return nextSource_;
}

void Renderer::RemoveItemSource(int id) {
  std::erase_if(sources_, [id](const auto& s) { return s.first == id; });
}

// A lost context takes every GL object with it: they are forgotten, and drawing goes on
// with a new context, to which textures, glyphs and meshes are sent again as they are used.
bool Renderer::Ready() {
  if (!context_ && makeWhenRead_) {
    // Cleared before the attempt, so a failure is logged once and not repeated at each frame.
    makeWhenRead_ = false;
    std::string error;
    std::unique_ptr<GlContext> made = maker_(error);
    if (!made || !Adopt(std::move(made))) {
      context_.reset();
      engine::LogError("Headless drawing is off: " + (error.empty() ? "no context" : error));
      return false;
    }
    engine::LogInfo("Headless drawing with " + context_->info().version + " on \"" +
                    context_->info().renderer + "\"");
  }
  if (!context_) return false;
  // A context that cannot be made current is as gone as one the driver reset.
  if (!context_->MakeCurrent() || context_->CheckLost()) {
    engine::LogError("The GL context was lost; drawing goes on with a new one");
    // Has to come before Adopt, whose new samplers would otherwise be overwritten with zero.
    // Nothing is deleted, as the names went with the context.
    Forget(false);
    context_.reset();
    std::string error;
    std::unique_ptr<GlContext> made = maker_ ? maker_(error) : nullptr;
    if (!made || !Adopt(std::move(made))) {
      // With no context and makeWhenRead_ false, later calls return false early without logging
      // again.
      context_.reset();
      engine::LogError("Drawing is off: no new context (" +
                       (error.empty() ? std::string("none made") : error) + ")");
      return false;
    }
  }
  return true;
}

// Follows context_ without a check, so Ready must have returned true before.
bool Renderer::TargetSize(int& width, int& height) {
  if (context_->windowed()) {
    context_->DrawableSize(width, height);
  } else {
    const engine::FrameBuffer& frame = engine::World::Current().frameBuffer();
    width = frame.width();
    height = frame.height();
  }
  // A window folded away or a screen of no pixels: nothing to draw, nothing to say.
  return width > 0 && height > 0;
}

void Renderer::DrawFrame() {
  const auto start = std::chrono::steady_clock::now();
  // Cleared first, so that each early return below leaves Present and ReadBack with nothing to do.
  drawn_ = false;
  stats_ = DrawStats{};
  // The GPU's answers come late, so this is the time of an earlier frame; ReadBack may replace it
  // with a newer one.
  stats_.gpuSeconds = timer_.lastSeconds();
  int width = 0, height = 0;
  if (!Ready() || !TargetSize(width, height)) return;
  std::string error;
  if (!target_.Prepare(width, height, context_->info(), error)) {
    // The text holds the size, so a window that stays too large is logged once, while another
    // refused size is logged again. A successful Prepare clears it.
    if (refusedSize_ != error) engine::LogError("Frames are not drawn: " + error);
    refusedSize_ = error;
    return;
  }
  refusedSize_.clear();
  timer_.Begin();
  // Depth is cleared only for a world to test against: the UI needs none, and a cleared
  // depth buffer is one more screen of memory for a software rasterizer to write back.
  SceneWalker::Cameras(width, height, cameras_);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor and the depth mask, and the last frame's drawing may have left
  // either set; without these two lines parts of the old picture or depth could remain.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(clear_.r, clear_.g, clear_.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | (cameras_.empty() ? 0 : GL_DEPTH_BUFFER_BIT));
  ++framesDrawn_;
  DrawWorld();
  batch_.Begin(shaders_.ui(), width, height, textures_.white(), pointSampler_);
  // Needed before the first glyph lookup: the atlas tells pages in use by this frame from older
  // ones by this count.
  glyphs_.BeginFrame();
  DrawCanvases();
  DrawOverlay();
  // Whatever is still gathered must reach GL before the timer stops and the picture is copied.
  batch_.Flush();
  timer_.End();
  if (context_->windowed()) target_.CopyToWindow(width, height);
  textures_.EndFrame();
  // Reached only by drawn frames, so meshes do not age while the window is folded away or drawing
  // fails.
  meshes_.EndFrame();
  drawn_ = true;
  stats_.drawCalls = world_.drawCalls() + batch_.drawCalls();
  stats_.triangles = world_.triangles() + batch_.triangles();
  stats_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::Present() {
  if (context_ && drawn_) context_->Present();
}

void Renderer::ReadBack() {
  if (!drawn_ || !context_ || !context_->MakeCurrent()) return;
  target_.ReadPixels(engine::World::Current().frameBuffer());
  // Collected after the pixels, because reading them waits for the GPU to finish the frame.
  timer_.Collect();
  stats_.gpuSeconds = timer_.lastSeconds();
}

// When the frame could not be drawn, the buffer is returned with whatever it already held.
const engine::FrameBuffer& Renderer::DrawToFrameBuffer() {
  DrawFrame();
  ReadBack();
  return engine::World::Current().frameBuffer();
}

void Renderer::DrawWorld() {
  if (cameras_.empty()) return;
  std::size_t count = walker_.Walk(engine::World::Current().scene(), items_, 0);
  // Each source is given the count so far and returns the new one: after 10 walked items, a source
  // adding 3 returns 13. Only the first `count` items are drawn.
  for (auto& [id, source] : sources_) count = source(items_, count);
  WorldResources resources{shaders_, textures_, meshes_, smoothSampler_, pointSampler_, light_};
  world_.Draw(cameras_, items_, count, resources);
  stats_.graphics += static_cast<int>(count);
}

void Renderer::DrawCanvases() {
  drawList_.Refresh(engine::World::Current().scene());
  // List order is drawing order, with no depth to sort by: later graphics cover earlier ones.
  for (const engine::ui::UIDrawEntry& entry : drawList_.entries()) DrawGraphic(entry);
}

// World space of a screen canvas is screen pixels from the lower left, as GL counts them;
// the rounding is that of rows counted from the top, as the screen shows them.
bool Renderer::ClipFor(const engine::ui::UIDrawEntry& entry, ScissorRect& clip) const {
  // With 600 rows, edges at 100.5 and 200 give bottom 500 and top 400, so the box starts at y 100
  // and is 100 high. Rounding 100.5 from below would give 101 and lose a row.
  const int h = target_.height();
  const float hf = static_cast<float>(h);
  const int x0 = static_cast<int>(std::floor(entry.clip.xMin() + 0.5f));
  const int x1 = static_cast<int>(std::floor(entry.clip.xMax() + 0.5f));
  const int top = static_cast<int>(std::floor(hf - entry.clip.yMax() + 0.5f));
  const int bottom = static_cast<int>(std::floor(hf - entry.clip.yMin() + 0.5f));
  clip = {x0, h - bottom, x1 - x0, bottom - top};
  return clip.width > 0 && clip.height > 0;
}

UIVertex2D Renderer::ToScreen(const engine::Matrix4x4& toWorld, const engine::ui::UIVertex& v,
                              float u, float v2) const {
  // The depth is dropped, as canvas positions are already screen pixels. Texture coordinates come
  // as arguments because pictures and glyphs map them differently.
  const engine::Vector3 p = toWorld.MultiplyPoint3x4(v.position);
  UIVertex2D out;
  out.x = p.x;
  out.y = p.y;
  out.u = u;
  out.v = v2;
  out.r = engine::Color::ToByte(v.color.r);
  out.g = engine::Color::ToByte(v.color.g);
  out.b = engine::Color::ToByte(v.color.b);
  out.a = engine::Color::ToByte(v.color.a);
  return out;
}

void Renderer::DrawGraphic(const engine::ui::UIDrawEntry& entry) {
  // The id is looked up before entry.graphic is followed, since a raw pointer cannot tell whether
  // its object still exists.
  if (!engine::Object::Find(entry.graphicId)) return;
  ScissorRect clip;
  if (entry.clipped && !ClipFor(entry, clip)) return;  // masked away entirely
  const ScissorRect* clipArg = entry.clipped ? &clip : nullptr;
  engine::ui::Graphic& graphic = *entry.graphic;
  ++stats_.graphics;
  if (auto* text = dynamic_cast<engine::ui::Text*>(&graphic)) {
    DrawText(*text, entry, clipArg);
    return;
  }
  const engine::ui::MeshBuilder& mesh = graphic.mesh();
  if (mesh.indexCount() == 0) return;
  batch_.Use(textures_.Get(graphic.mainTexture(), SharedTexture(graphic)), clipArg);
  const std::uint32_t base = batch_.nextVertex();
  // Texture coordinates count from the picture's lower left; its rows reach GL from the top.
  for (const engine::ui::UIVertex& v : mesh.vertices())
    batch_.AddVertex(ToScreen(entry.localToWorld, v, v.uv.x, 1.0f - v.uv.y));
  // Mesh indices count from the mesh's own first vertex: with a base of 40, index 2 becomes 42.
  for (int i : mesh.indices()) batch_.AddIndex(base + static_cast<std::uint32_t>(i));
}

// A text's mesh has one quad per character with texture coordinates 0..1 over the quad;
// each is mapped onto the glyph's cell of the atlas. Meshes that mesh modifiers turned
// into triangle streams (six vertices a quad) and copies of the quads (shadows, outlines)
// map the same way, character by character. Glyphs on different pages of the atlas go
// out in different draw calls.
void Renderer::DrawText(engine::ui::Text& text, const engine::ui::UIDrawEntry& entry,
                        const ScissorRect* clip) {
  const engine::ui::MeshBuilder& mesh = text.mesh();
  const std::u32string& chars = text.characters();
  std::shared_ptr<engine::ui::Font> font = text.font();
  if (mesh.indexCount() == 0 || chars.empty() || !font || !glyphs_.ready()) return;
  const std::size_t n = mesh.vertexCount();
  // Three characters as quads have 12 vertices and 18 indices, so 4 vertices belong to each. As a
  // stream they have 18 of both, so 6 do. The last test keeps a plain quad mesh from being taken
  // for a stream.
  const bool stream = mesh.indexCount() == n && n % 6 == 0 && n != chars.size() * 4;
  const std::size_t perChar = stream ? 6 : 4;
  // A page this text already drew from may be emptied while its later glyphs are looked
  // up; the cells found before are then stale, so the text is mapped again.
  dropped_.assign(n, false);
  std::vector<UIVertex2D>& vertices = textVertices_;
  vertices.resize(n);
  std::vector<GLuint>& pageOf = textPages_;
  pageOf.assign((n + perChar - 1) / perChar, 0);
  // The second pass looks every glyph up again after an eviction. There is no third, so the loop
  // ends even when one text needs more glyphs than the atlas holds.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int generation = glyphs_.generation();
    for (std::size_t q = 0; q * perChar < n; ++q) {
      // Copies of the quads repeat the whole text, so the count wraps: with 5 characters, quad 7
      // shows character 2.
      const std::size_t k = q % chars.size();
      const char32_t ch = chars[k];
      const std::size_t first = q * perChar;
      const std::size_t last = std::min(n, first + perChar);
      // Hidden characters and spaces still get vertices, which keeps the numbering equal to the
      // mesh's; their triangles are left out below.
      bool drop = !text.IsVisibleCharacter(k) || ch == U' ';
      GlyphCell cell;
      if (!drop) {
        // Copied rather than held by reference, because a later Get may empty the page this cell
        // is on.
        cell = glyphs_.Get(*font, ch, text.CharacterSize(k));
        drop = cell.empty;
      }
      pageOf[q] = cell.texture;
      for (std::size_t i = first; i < last; ++i) {
        const engine::ui::UIVertex& v = mesh.vertex(i);
        dropped_[i] = drop;
        // The quad's v counts upward and the page's downward, so 0 maps to v1 and 1 to v0: between
        // 0.25 and 0.5, a uv.y of 0.5 gives 0.375.
        vertices[i] = ToScreen(entry.localToWorld, v, cell.u0 + v.uv.x * (cell.u1 - cell.u0),
                               cell.v1 - v.uv.y * (cell.v1 - cell.v0));
      }
    }
    if (glyphs_.generation() == generation) break;
  }
  // Added only after all lookups, so a flush caused by an eviction sends earlier graphics and none
  // of this text's stale cells.
  const std::uint32_t base = batch_.AddVertices(vertices.data(), n);
  const auto& idx = mesh.indices();
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const auto a = static_cast<std::size_t>(idx[t]), b = static_cast<std::size_t>(idx[t + 1]),
               c = static_cast<std::size_t>(idx[t + 2]);
    if (dropped_[a] || dropped_[b] || dropped_[c]) continue;
    // The first corner picks the page: with quads, vertex 9 belongs to quad 2. All three corners
    // must therefore come from the same character.
    batch_.Use(pageOf[a / perChar], clip);
    batch_.AddIndex(base + static_cast<std::uint32_t>(a));
    batch_.AddIndex(base + static_cast<std::uint32_t>(b));
    batch_.AddIndex(base + static_cast<std::uint32_t>(c));
  }
}

void Renderer::DrawOverlay() {
  if (overlay_.empty() || !glyphs_.ready()) return;
  std::shared_ptr<engine::ui::Font> font = engine::ui::FontLibrary::Instance().Default();
  if (!font) return;
  constexpr int kSize = 16;
  constexpr float kMargin = 6;
  const float h = static_cast<float>(target_.height());
  const engine::ui::LineMetrics lines = font->Lines(kSize);
  float widest = 0;
  for (const std::string& line : overlay_) {
    float w = 0;
    // Each byte counts as one character; unsigned keeps bytes above 127 from turning negative and
    // becoming huge character codes.
    for (unsigned char ch : line) w += font->Glyph(ch, kSize).advance;
    widest = std::max(widest, w);
  }
  const float boxH = lines.height * static_cast<float>(overlay_.size()) + 2 * kMargin;
  const float boxW = widest + 2 * kMargin;
  auto vertex = [h](float x, float yFromTop, float u, float v, std::uint8_t grey,
                    std::uint8_t alpha) {
    // Layout here runs down from the top while the batch counts up from the bottom: at height 600,
    // 6 pixels down is y 594.
    return UIVertex2D{x, h - yFromTop, u, v, grey, grey, grey, alpha};
  };
  batch_.Use(0, nullptr);
  // Black at alpha 170 of 255, about two thirds opaque, and added before the glyphs so that they
  // lie on top.
  const UIVertex2D box[4] = {vertex(0, 0, 0, 0, 0, 170), vertex(boxW, 0, 0, 0, 0, 170),
                             vertex(boxW, boxH, 0, 0, 0, 170), vertex(0, boxH, 0, 0, 0, 170)};
  batch_.AddQuad(batch_.AddVertices(box, 4));
  float baseline = kMargin + lines.ascender;
  for (const std::string& line : overlay_) {
    float x = kMargin;
    for (unsigned char ch : line) {
      // The quad is added before the next lookup, so if that empties this page, the flush still
      // sends this glyph with its valid cell. No second pass is needed as in DrawText.
      const GlyphCell cell = glyphs_.Get(*font, ch, kSize);
      const float advance = font->Glyph(ch, kSize).advance;
      if (!cell.empty) {
        batch_.Use(cell.texture, nullptr);
        // cell.top reaches up from the baseline: with the baseline 20 pixels down and a top of 11,
        // the bitmap starts 9 pixels down.
        const float l = x + cell.left, t = baseline - cell.top;
        const UIVertex2D q[4] = {
            vertex(l, t, cell.u0, cell.v0, 255, 255),
            vertex(l + cell.width, t, cell.u1, cell.v0, 255, 255),
            vertex(l + cell.width, t + cell.height, cell.u1, cell.v1, 255, 255),
            vertex(l, t + cell.height, cell.u0, cell.v1, 255, 255)};
        batch_.AddQuad(batch_.AddVertices(q, 4));
      }
      // Outside the test, so that spaces move the pen too.
      x += advance;
    }
    baseline += lines.height;
  }
}

}  // namespace quill::render
