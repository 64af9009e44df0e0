#pragma once
// A state machine for the Animator, read from a JSON file of a bundle
// ("<name>.controller.json"):
//
//   { "parameters": [ { "name": "hit", "type": "Trigger" } ],
//     "layers": [ { "name": "Base Layer", "defaultState": "swim", "weight": 1,
//       "states": [ { "name": "swim", "clip": "swim", "speed": 1, "loop": true },
//                   { "name": "hit", "clip": "hit" } ],
//       "transitions": [
//         { "from": "swim", "to": "hit", "trigger": "hit", "duration": 0.1 },
//         { "from": "hit", "to": "swim", "exitTime": 1, "duration": 0.25 },
//         { "from": "Any", "to": "die", "trigger": "die", "duration": 0 } ] } ] }
//
// States name a clip of the model the controller is placed with (the template's "model").
// A transition fires when its trigger is set (consuming it), when its state has passed
// `exitTime` (normalized) on a transition without trigger, or both when both are given;
// "Any" as `from` fires from every state but the target. `duration` is a fraction of the
// current state's length. Names hash to 32 bits (Animator::StringToHash) by their short
// name ("swim") and their full path ("Base Layer.swim").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::engine {

struct AnimatorStateDesc {
  std::string name;
  std::string clip;  // empty: a state that moves nothing for one second
  float speed = 1;
  bool loop = false;
  std::int32_t shortNameHash = 0;
  std::int32_t fullPathHash = 0;
};

struct AnimatorTransitionDesc {
  int from = -1;  // state index; -1: any state
  int to = 0;
  std::string trigger;  // empty: none
  std::int32_t triggerHash = 0;
  float exitTime = -1;  // below 0: none
  float duration = 0;   // fraction of the current state's length
  float offset = 0;     // normalized start time in the target
};

struct AnimatorLayerDesc {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimatorStateDesc> states;
  std::vector<AnimatorTransitionDesc> transitions;
};

class AnimatorController {
 public:
  static constexpr std::string_view kRefKind = "AnimatorController";
  static constexpr std::size_t kMaxStates = 4096;

  std::string name;
  std::vector<std::string> triggers;
  std::vector<AnimatorLayerDesc> layers;

  // Throws std::invalid_argument naming the fault (source names the file).
  static AnimatorController Parse(std::string_view json, const std::string& source);
  // The clip names the states play, each once.
  std::vector<std::string> ClipNames() const;
};

}  // namespace quill::engine
