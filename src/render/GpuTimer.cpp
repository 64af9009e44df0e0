#include "render/GpuTimer.h"

namespace quill::render {

GpuTimer::~GpuTimer() {
  Reset(false, true);
}

void GpuTimer::Reset(bool available, bool contextAlive) {
  if (contextAlive && queries_[0]) glDeleteQueriesEXT(kQueries, queries_.data());
  queries_.fill(0);
  pending_.fill(false);
  available_ = available;
  running_ = false;
  next_ = 0;
  answered_ = 0;
  last_ = -1;
  if (available_) glGenQueriesEXT(kQueries, queries_.data());
}

void GpuTimer::Collect() {
  GLint disjoint = 0;
  glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
  // The oldest asked first, so that the last one read is the newest answered.
  for (int k = 1; k <= kQueries; ++k) {
    const int i = (next_ + k) % kQueries;
    if (!pending_[i]) continue;
    GLuint ready = 0;
    glGetQueryObjectuivEXT(queries_[i], GL_QUERY_RESULT_AVAILABLE_EXT, &ready);
    if (!ready) continue;
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64vEXT(queries_[i], GL_QUERY_RESULT_EXT, &nanoseconds);
    pending_[i] = false;
    // Some drivers (llvmpipe) answer a context's first query with their clock's reading
    // since some start instead of a span: the first answer is not taken, nor a span no
    // frame takes.
    const double seconds = static_cast<double>(nanoseconds) * 1e-9;
    if (!disjoint && answered_++ > 0 && seconds < kMostSeconds) last_ = seconds;
  }
}

void GpuTimer::Begin() {
  if (!available_ || running_) return;
  Collect();
  // All queries still unanswered: this frame goes unmeasured.
  if (pending_[next_]) return;
  glBeginQueryEXT(GL_TIME_ELAPSED_EXT, queries_[next_]);
  running_ = true;
}

void GpuTimer::End() {
  if (!running_) return;
  glEndQueryEXT(GL_TIME_ELAPSED_EXT);
  pending_[next_] = true;
  next_ = (next_ + 1) % kQueries;
  running_ = false;
}

}  // namespace quill::render
