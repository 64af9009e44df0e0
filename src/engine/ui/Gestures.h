#pragma once
// The touch-gesture stand-in: taps and swipes recognised from the event system's pointer
// stream. Gestures that start over UI are ignored unless uiCompatibility is on (then they
// count as well, beside the UI's own handling).

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine::ui {

struct Gesture {
  enum class Kind { Tap, Swipe };
  Kind kind;
  Vector2 start;
  Vector2 end;
};

class Gestures : public Singletion<Gestures> {
 public:
  Gestures();
  ~Gestures();
  Gestures(const Gestures&) = delete;
  Gestures& operator=(const Gestures&) = delete;

  bool uiCompatibility = false;
  // Pixels a pointer must travel for a swipe; less is a tap.
  float swipeDistance = 50;

  const std::vector<Gesture>& recognised() const noexcept { return recognised_; }
  void Clear() { recognised_.clear(); }

 private:
  int observer_ = 0;
  bool tracking_ = false;
  Vector2 start_;
  std::vector<Gesture> recognised_;
};

}  // namespace quill::engine::ui
