/*
 * Gathers vertices, indices and draw calls in memory and hands them to GL together at Flush. Begin
 * sets the program and target and empties the lists; Use opens a run of indices for one texture
 * and clip, and what is added next belongs to that run. Flush closes it, uploads both lists and
 * draws the runs in the order they were opened. It can be called several times between two Begins,
 * but it empties the vertex list, so a vertex base holds only until the next Flush.
 */
#include "render/UIBatch.h"

#include <algorithm>
#include <cstddef>

#include "render/ShaderProgram.h"

namespace quill::render {

UIBatch::~UIBatch() {
  Reset(true);
}

void UIBatch::Reset(bool contextAlive) {
  if (contextAlive) {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
  }
  vao_ = vbo_ = ibo_ = 0;
  // Zero capacities make Send allocate storage for the next buffers, and a zero vao_ makes Flush
  // create them.
  vboBytes_ = iboBytes_ = 0;
  vertices_.clear();
  indices_.clear();
  calls_.clear();
  hasOpen_ = false;
}

void UIBatch::MakeBuffers() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  // The array must be bound first: it records the index buffer binding and, at each pointer call,
  // the vertex buffer bound at that moment.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const auto stride = static_cast<GLsizei>(sizeof(UIVertex2D));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex2D, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex2D, u)));
  glEnableVertexAttribArray(2);
  // Normalised, so a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex2D, r)));
  glBindVertexArray(0);
}

// The buffers keep their storage from frame to frame and grow when a frame needs more:
// storage made anew each frame is memory the driver maps and fills page by page.
void UIBatch::Send(GLenum target, const void* data, std::size_t bytes, std::size_t& capacity) {
  if (bytes > capacity) {
    // Doubling keeps regrowth rare: from a capacity of 1000, a need of 1200 gives 2000 and a need
    // of 5000 gives 5000.
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void UIBatch::Begin(ShaderProgram* program, int width, int height, GLuint white, GLuint sampler) {
  program_ = program;
  width_ = width;
  height_ = height;
  white_ = white;
  sampler_ = sampler;
  vertices_.clear();
  indices_.clear();
  calls_.clear();
  hasOpen_ = false;
  drawCalls_ = 0;
  triangles_ = 0;
  // A record covers one frame: it is emptied here and each Flush that draws appends to it.
  if (record_) *record_ = UIRecord{};
}

void UIBatch::CloseCall() {
  if (!hasOpen_) return;
  // The length of a run is known only when it ends, from how far the index list grew since Use. A
  // run without indices leaves no call.
  open_.indexCount = static_cast<std::uint32_t>(indices_.size()) - open_.firstIndex;
  if (open_.indexCount > 0) calls_.push_back(open_);
  hasOpen_ = false;
}

void UIBatch::Use(GLuint texture, const ScissorRect* clip) {
  // Replaced before the comparison, so plain graphics and those using the white texture itself can
  // share a run.
  if (!texture) texture = white_;
  if (hasOpen_ && open_.texture == texture && open_.clipped == (clip != nullptr) &&
      (!clip || open_.clip == *clip))
    return;
  CloseCall();
  open_ = UIDrawCall{};
  open_.texture = texture;
  open_.clipped = clip != nullptr;
  if (clip) open_.clip = *clip;
  open_.firstIndex = static_cast<std::uint32_t>(indices_.size());
  hasOpen_ = true;
}

std::uint32_t UIBatch::AddVertices(const UIVertex2D* vertices, std::size_t count) {
  const std::uint32_t base = nextVertex();
  vertices_.insert(vertices_.end(), vertices, vertices + count);
  return base;
}

void UIBatch::Flush() {
  const bool wasOpen = hasOpen_;
  // Copied before CloseCall ends the run, so that it can be resumed after the lists are emptied.
  const UIDrawCall reopen = open_;
  CloseCall();
  // Without a linked program nothing is drawn, and the gathered triangles are still discarded
  // below.
  if (!calls_.empty() && program_ && program_->id()) {
    if (!vao_) MakeBuffers();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    Send(GL_ARRAY_BUFFER, vertices_.data(), vertices_.size() * sizeof(UIVertex2D), vboBytes_);
    Send(GL_ELEMENT_ARRAY_BUFFER, indices_.data(), indices_.size() * sizeof(std::uint32_t),
         iboBytes_);
    glUseProgram(program_->id());
    glUniform2f(program_->Uniform("u_ScreenSize"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1i(program_->Uniform("u_Texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // A sampler object takes precedence over the filter and wrap settings of the textures
    // themselves.
    glBindSampler(0, sampler_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width_, height_);
    GLuint bound = 0;
    bool scissor = false;
    for (const UIDrawCall& call : calls_) {
      if (call.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = call.texture);
      if (call.clipped) {
        if (!scissor) glEnable(GL_SCISSOR_TEST);
        scissor = true;
        glScissor(call.clip.x, call.clip.y, call.clip.width, call.clip.height);
      } else if (scissor) {
        glDisable(GL_SCISSOR_TEST);
        scissor = false;
      }
      // The offset is in bytes, four to an index: firstIndex 6 starts at byte 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(call.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(std::uintptr_t{call.firstIndex} * 4));
      ++drawCalls_;
      triangles_ += static_cast<int>(call.indexCount / 3);
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    if (record_) {
      const auto firstIndex = static_cast<std::uint32_t>(record_->indices.size());
      const auto firstVertex = static_cast<std::uint32_t>(record_->vertices.size());
      record_->vertices.insert(record_->vertices.end(), vertices_.begin(), vertices_.end());
      // Each flush numbers its vertices from 0, so indices are shifted by what the record already
      // holds: after 4 recorded vertices, index 2 becomes 6. The starts of the calls are shifted
      // likewise.
      for (std::uint32_t i : indices_) record_->indices.push_back(i + firstVertex);
      for (UIDrawCall call : calls_) {
        call.firstIndex += firstIndex;
        record_->calls.push_back(call);
      }
    }
  }
  vertices_.clear();
  indices_.clear();
  calls_.clear();
  // Gathering goes on with the same texture and clip.
  if (wasOpen) {
    open_ = reopen;
    // The index list is empty again, so the resumed run begins at its start.
    open_.firstIndex = 0;
    hasOpen_ = true;
  }
}

}  // namespace quill::render
