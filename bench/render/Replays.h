/*
 * Draws one recorded UI frame in two ways, each prepared once and then run by calling Frame() as
 * often as wanted. The GL replay uploads the record's vertices and indices on each call and
 * borrows the program, sampler and target framebuffer from the renderer, which must outlive it.
 * The SDL replay does its conversion in the constructor, copying textures, turning y over and
 * giving each draw call a vertex list of its own, so its Frame() needs neither the renderer nor
 * the record. The GL context must be current for the GL replay and for the SDL replay's
 * constructor.
 */
#pragma once
// Baselines for the UI: a recorded frame (its vertices, indices and draw calls) replayed
// by a bare GL program of ours with the same buffers' contents and the same textures, and
// the same triangles and pictures through SDL's software renderer, the way every frame was
// drawn before the GL renderer (without the walk of the scene in front of it, so the SDL
// figure is a floor of what that path cost).

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <map>
#include <vector>

#include "render/Renderer.h"

namespace quill::bench {

class BareGlReplay {
 public:
  explicit BareGlReplay(render::Renderer& renderer) : renderer_(renderer) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array remembers the index buffer, and for each attribute the array buffer bound
    // when its pointer is set, so both buffers are bound before the layout is described. The byte
    // offsets 0, 8 and 16 follow UIVertex2D and must change with it.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(render::UIVertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    glBindVertexArray(0);
  }
  ~BareGlReplay() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
  }

  // One frame: clear, the UI's calls, and the wait for the GPU to finish it.
  void Frame(const render::UIRecord& ui, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, renderer_.targetFramebuffer());
    glViewport(0, 0, width, height);
    // A scissor left on by earlier drawing would also limit glClear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(render::UIVertex2D)),
                 ui.vertices.data(), GL_STREAM_DRAW);
    // The index buffer binding belongs to the vertex array, so binding vao_ brought ibo_ back; the
    // array buffer binding does not, so vbo_ is bound by hand.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(ui.indices.size() * sizeof(std::uint32_t)),
                 ui.indices.data(), GL_STREAM_DRAW);
    const GLuint program = renderer_.shaders().ui()->id();
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_ScreenSize"), static_cast<float>(width),
                static_cast<float>(height));
    glUniform1i(glGetUniformLocation(program, "u_Texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, renderer_.pointSampler());
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA for both would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const render::UIDrawCall& call : ui.calls) {
      glBindTexture(GL_TEXTURE_2D, call.texture);
      if (call.clipped) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(call.clip.x, call.clip.y, call.clip.width, call.clip.height);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      // firstIndex counts indices, while GL wants a byte offset into the index buffer: index 6
      // starts at byte 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(call.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(std::uintptr_t{call.firstIndex} * 4));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glFinish();
  }

 private:
  render::Renderer& renderer_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
};

class SdlSoftwareReplay {
 public:
  // The record's textures are copied out of the renderer's: pictures from their sources,
  // glyph pages read back from the GPU (white with their coverage as alpha).
  SdlSoftwareReplay(render::Renderer& renderer, const render::UIRecord& ui, int width, int height)
      : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    for (const render::UIDrawCall& call : ui.calls) {
      // The map is asked for the key, not the pointer, so a null result for the white texture is
      // remembered too.
      if (!textures_.count(call.texture)) textures_[call.texture] = Copy(renderer, call.texture);
      // Each call's own triangles, kept in the range SDL's triangles draw right, as the
      // SDL path did before sending them.
      Call& out = calls_.emplace_back();
      out.texture = textures_[call.texture];
      out.clipped = call.clipped;
      // GL measures the clip from the bottom edge and SDL from the top: with height 720, a clip at
      // y 100 and 50 high starts at 720 - 100 - 50 = 570.
      out.clip = {call.clip.x, height_ - call.clip.y - call.clip.height, call.clip.width,
                  call.clip.height};
      // Maps the record's indices to this call's own, in order of first use: 40, 41, 42, 42, 41,
      // 43 becomes 0, 1, 2, 2, 1, 3 with four vertices stored.
      std::map<std::uint32_t, int> local;
      for (std::uint32_t k = 0; k < call.indexCount; ++k) {
        const std::uint32_t i = ui.indices[call.firstIndex + k];
        auto [it, added] = local.emplace(i, static_cast<int>(out.vertices.size()));
        if (added) {
          const render::UIVertex2D& v = ui.vertices[i];
          out.vertices.push_back(
              {{v.x, static_cast<float>(height) - v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
        }
        out.indices.push_back(it->second);
      }
      KeepInRange(out.vertices, out.indices, out.texture);
    }
  }
  // Textures go before the renderer that made them, because SDL_DestroyRenderer frees those still
  // left; the surface goes last because the renderer draws into it.
  ~SdlSoftwareReplay() {
    for (auto& [id, texture] : textures_)
      if (texture) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }

  void Frame() {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    for (const Call& call : calls_) {
      SDL_RenderSetClipRect(sdl_, call.clipped ? &call.clip : nullptr);
      SDL_RenderGeometry(sdl_, call.texture, call.vertices.data(),
                         static_cast<int>(call.vertices.size()), call.indices.data(),
                         static_cast<int>(call.indices.size()));
    }
    // SDL may only queue the draws above. Flushing makes the software renderer carry them out
    // inside this frame.
    SDL_RenderFlush(sdl_);
  }

 private:
  // Returns null for the white texture, since SDL_RenderGeometry without a texture draws the
  // vertex colours alone. The caller keeps any other result and destroys it. An id that is neither
  // white nor backed by a source is taken for a glyph page.
  SDL_Texture* Copy(render::Renderer& renderer, GLuint id) {
    if (id == renderer.textures().white()) return nullptr;
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (const engine::Texture* source = renderer.textures().SourceOf(id)) {
      w = source->width;
      h = source->height;
      rgba = source->rgba;
    } else {
      // A glyph page: its red channel is the coverage.
      w = h = render::GlyphAtlas::kPageSide;
      GLuint fbo = 0;
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
      rgba.resize(static_cast<std::size_t>(w) * h * 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      // Deleting the bound framebuffer puts binding 0 back, so whoever draws next has to bind its
      // own target.
      glDeleteFramebuffers(1, &fbo);
      for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Alpha takes the coverage before red is overwritten: a red of 128 ends as 255, 255, 255,
        // 128.
        rgba[i + 3] = rgba[i];
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
      }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
  }

  // What the SDL path did to every batch (src/render/GeometryBatch.cpp before the GL
  // renderer): texture coordinates kept half a texel inside the picture, positions
  // within SDL's range, and textured triangles too large for SDL's fixed-point mapping
  // cut in four until they fit.
  static void KeepInRange(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices,
                          SDL_Texture* texture) {
    constexpr float kFarthest = 32768;
    auto clamped = [](float value, float low, float high) {
      // Written as a negated test so that NaN also ends at the low bound.
      if (!(value >= low)) return low;
      return value > high ? high : value;
    };
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    int w = 0, h = 0;
    if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0 && w > 0 && h > 0) {
      // For a picture 64 wide, u stays between 0.0078125 and 0.9921875, the centres of its first
      // and last texels.
      u0 = 0.5f / static_cast<float>(w);
      u1 = 1.0f - u0;
      v0 = 0.5f / static_cast<float>(h);
      v1 = 1.0f - v0;
    }
    for (SDL_Vertex& v : vertices) {
      v.position.x = clamped(v.position.x, -kFarthest, kFarthest);
      v.position.y = clamped(v.position.y, -kFarthest, kFarthest);
      v.tex_coord.x = clamped(v.tex_coord.x, u0, u1);
      v.tex_coord.y = clamped(v.tex_coord.y, v0, v1);
    }
    if (!texture) return;
    // The allowed box shrinks as the picture's longer side grows: 1024 texels give 268435456 /
    // 1024 = 262144 pixels. The 1 in the list prevents a division by zero when the size is
    // unknown.
    const double mostArea = double(1 << 28) / std::max({w, h, 1});
    std::vector<int> out;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
      Cut(vertices, out, indices[t], indices[t + 1], indices[t + 2], mostArea, 0);
    indices.swap(out);
  }
  // Counts pixels with both ends included, hence the + 1: x from 0 to 9 is 10 wide. Doubles hold
  // the product of two sides of up to 65537.
  static double BoxArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    const float x0 = std::min({a.position.x, b.position.x, c.position.x});
    const float x1 = std::max({a.position.x, b.position.x, c.position.x});
    const float y0 = std::min({a.position.y, b.position.y, c.position.y});
    const float y1 = std::max({a.position.y, b.position.y, c.position.y});
    return (double(x1) - x0 + 1) * (double(y1) - y0 + 1);
  }
  static SDL_Vertex Middle(const SDL_Vertex& a, const SDL_Vertex& b) {
    auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
    return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
            {mid(a.color.r, b.color.r), mid(a.color.g, b.color.g), mid(a.color.b, b.color.b),
             mid(a.color.a, b.color.a)},
            {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
  }
  // Splits at the edge midpoints into four triangles with half the sides and the same winding.
  // With a limit of 262144, a 1025 by 1025 box gives 513 by 513, still too large, then 257 by 257,
  // so 16 triangles come out. Vertices are passed by index because the array grows and may move
  // during the recursion.
  static void Cut(std::vector<SDL_Vertex>& vertices, std::vector<int>& out, int a, int b, int c,
                  double mostArea, int depth) {
    // Sixteen halvings bring the widest possible span, 65536, down to 1, so the depth limit ends
    // the recursion for any clamped input.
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

  // One draw call ready for SDL: indices count within its own vertices, the clip is measured from
  // the top, and the texture is borrowed from textures_.
  struct Call {
    SDL_Texture* texture = nullptr;
    bool clipped = false;
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::map<GLuint, SDL_Texture*> textures_;
  std::vector<Call> calls_;
};

}  // namespace quill::bench
