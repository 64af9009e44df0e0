#pragma once
// The GPU's time per frame from timer queries (EXT_disjoint_timer_query), where the
// driver has them. A query's answer comes a frame or two after it was asked, so a few
// queries take turns and the figure is that of the latest frame answered; a frame the
// driver marks disjoint (its clock jumped) gives none.

#include <epoxy/gl.h>

#include <array>

namespace quill::render {

class GpuTimer {
 public:
  GpuTimer() = default;
  ~GpuTimer();
  GpuTimer(const GpuTimer&) = delete;
  GpuTimer& operator=(const GpuTimer&) = delete;

  void Reset(bool available, bool contextAlive);
  void Begin();
  void End();
  // Reads the answers that have come (a frame read back has its answer at once).
  void Collect();
  // Seconds of the latest frame answered; negative while none is (or without queries).
  double lastSeconds() const noexcept { return last_; }

 private:
  static constexpr int kQueries = 4;
  static constexpr double kMostSeconds = 10;
  bool available_ = false;
  std::array<GLuint, kQueries> queries_{};
  std::array<bool, kQueries> pending_{};
  int next_ = 0;
  int answered_ = 0;
  bool running_ = false;
  double last_ = -1;
};

}  // namespace quill::render
