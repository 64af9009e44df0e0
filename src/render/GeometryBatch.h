#pragma once
// Triangles gathered for one SDL_RenderGeometry call: consecutive graphics that use the
// same texture and clip rectangle go out together, so a screen of many images costs a few
// calls instead of one per graphic. Changing the texture or the clip sends what was
// gathered first, so drawing order is kept.

#include <SDL.h>

#include <vector>

namespace quill::render {

// One SDL_RenderGeometry call as it was made (benches replay them straight to SDL).
struct RecordedBatch {
  SDL_Texture* texture = nullptr;
  bool clipped = false;
  SDL_Rect clip{};
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

class GeometryBatch {
 public:
  // Every call from now on is also copied into `record` (null: no more).
  void RecordInto(std::vector<RecordedBatch>* record) { record_ = record; }
  void Begin(SDL_Renderer* renderer);
  // Sends the gathered triangles when `texture` or `clip` (null: none) differ from theirs.
  void Use(SDL_Texture* texture, const SDL_Rect* clip);
  // Vertices for the current texture; the returned base is the index of the first one.
  int AddVertices(const SDL_Vertex* vertices, int count);
  void AddVertex(const SDL_Vertex& vertex) { vertices_.push_back(vertex); }
  int nextVertex() const noexcept { return static_cast<int>(vertices_.size()); }
  void AddIndex(int index) { indices_.push_back(index); }
  void Flush();
  // Calls of SDL_RenderGeometry and triangles sent since Begin.
  int drawCalls() const noexcept { return drawCalls_; }
  int triangles() const noexcept { return triangles_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool clipped_ = false;
  SDL_Rect clip_{};
  bool clipApplied_ = false;
  SDL_Rect appliedClip_{};
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<int> scratch_;
  std::vector<RecordedBatch>* record_ = nullptr;
  int drawCalls_ = 0;
  int triangles_ = 0;
};

}  // namespace quill::render
