#pragma once
// What a tester makes the user do: clicks, drags and typing at frames, or a number of
// frames after a window opened. One step a line:
//   at 30 click 640,360
//   at 40 drag 100,100 400,100
//   at 50 type 你好            (into the open on-screen keyboard)
//   at 60 finish              (confirms the keyboard)
//   at 70 key A               (key A down in frame 70, up in frame 71)
//   at 80 hold Space 10       (Space down in frame 80, held through 89, up in frame 90)
//   after UIMessageBox 12 click 520,240   (12 frames after its latest opening)
//   after UIMessageBox#2 5 click 520,240  (5 frames after its second opening)
// Screen points are pixels from the lower-left corner. "#" starts a comment, except the
// "#" of an opening's number right after a window name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace quill::app {

struct InputStep {
  enum class Action { Click, Drag, Type, Finish, Key, Hold, Release };
  std::optional<std::int64_t> frame;  // a frame number, or
  std::string afterWindow;            // frames after this window opened
  int opening = 0;                    // which opening (1: the first); 0: the latest
  std::int64_t delay = 0;
  Action action = Action::Click;
  engine::Vector2 point;
  engine::Vector2 to;
  std::string text;
  engine::KeyCode key = engine::KeyCode::kNone;
  std::int64_t holdFrames = 1;
  bool done = false;
};

class InputScript {
 public:
  // Throws std::invalid_argument naming the line and what would have been accepted.
  static InputScript Parse(const std::string& text);
  static InputScript Load(const std::string& path);
  // "X,Y" (the --click option's point).
  static engine::Vector2 ParsePoint(const std::string& text);

  void Add(InputStep step) { steps_.push_back(std::move(step)); }
  // Runs the steps due at this frame (the runner calls it at the start of each frame).
  void RunDue(std::int64_t frame);
  std::size_t pending() const;

 private:
  void Perform(InputStep& step, std::int64_t frame);
  std::vector<InputStep> steps_;
  std::vector<InputStep> releases_;  // made while the steps are walked
  struct Opening {
    std::int64_t guid;
    std::int64_t frame;
  };
  // Each window's openings seen so far, by name.
  std::map<std::string, std::vector<Opening>> openings_;
};

}  // namespace quill::app
