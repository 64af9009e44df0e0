#pragma once
// The state-machine animator: plays the states of its controller's layers on its object's
// tree, each state a clip of the model it was placed with. Layer 0 poses first; each later
// layer overrides what it animates, mixed by its weight. Play and CrossFade act at once
// (the current state reads the new one as soon as they return); a name or hash the layer
// does not have is ignored with a warning. Triggers stay set until a transition consumes
// them or ResetTrigger clears them. The states are sampled into the transforms every
// frame, between the updates and the late updates, blended during transitions.
//
// Normalized time: 0 at the start of a state, 1 at the end of its first pass, growing on
// beyond (a looping state repeats, another holds its last pose).
//
// Fields: "controller" (a controller key), "clips": [clip keys] (the states' clips, by
// clip name), "speed".

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/world/AnimationClip.h"
#include "engine/world/AnimationPose.h"
#include "engine/world/AnimationSystem.h"
#include "engine/world/AnimatorController.h"

namespace quill::engine {

struct AnimatorStateInfo {
  std::int32_t shortNameHash = 0;
  std::int32_t fullPathHash = 0;
  float normalizedTime = 0;
  float length = 0;  // seconds of one pass
  float speed = 1;
  bool loop = false;
  bool valid = false;  // false for a layer that does not exist
  // Whether the state is called `name`, by short name or by full path.
  bool IsName(std::string_view name) const;
};

class Animator : public Behaviour, public AnimatedPlayer {
  QUILL_COMPONENT(Animator)

 public:
  static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

  // CRC-32 of the name's bytes, as a signed 32-bit number.
  static std::int32_t StringToHash(std::string_view name);

  const std::shared_ptr<const AnimatorController>& controller() const noexcept {
    return controller_;
  }
  // Binds the controller's states to clips by name and enters every layer's default
  // state. A state whose clip is not among `clips` moves nothing (logged).
  void SetController(std::shared_ptr<const AnimatorController> controller,
                     const std::vector<std::shared_ptr<const AnimationClip>>& clips);

  float speed() const noexcept { return speed_; }
  void SetSpeed(float value) { speed_ = std::isfinite(value) ? value : 0; }
  int layerCount() const noexcept { return static_cast<int>(layers_.size()); }

  bool HasState(int layer, std::int32_t stateHash) const;
  // layer -1: the first layer that has the state. normalizedTime kNoTime: from the start
  // when it is another state, going on when it is the current one.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kNoTime);
  void Play(std::int32_t stateHash, int layer = -1, float normalizedTime = kNoTime);
  // Over `normalizedTransitionDuration` of the current state's length.
  void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = kNoTime);
  void CrossFade(std::int32_t stateHash, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = kNoTime);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The state being faded to (valid false when no transition runs).
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;

  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(std::int32_t hash);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(std::int32_t hash);
  bool GetTrigger(std::string_view name) const;

  void Step(float deltaTime);
  void StepAnimation(float deltaTime) override { Step(deltaTime); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
  // "controller", written only when there is one.
  std::vector<std::string> ExtraFieldNames() const override { return {"controller"}; }

 private:
  struct LayerState {
    int current = -1;
    float time = 0;  // seconds in the current state, before its speed
    int next = -1;   // -1: no transition
    float nextTime = 0;
    float fadeElapsed = 0;
    float fadeDuration = 0;  // seconds
  };
  const AnimationClip* ClipOf(int layer, int state) const;
  float LengthOf(int layer, int state) const;
  float Normalized(int layer, int state, float time) const;
  int FindState(int layer, std::int32_t hash) const;
  int LayerWith(std::int32_t hash) const;
  void StartTransition(int layer, int to, float seconds, float offset);
  void RunTransitions(int layer, float previousTime);
  void Pose();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<std::shared_ptr<const AnimationClip>> clipList_;
  std::vector<std::vector<std::shared_ptr<const AnimationClip>>> clips_;  // [layer][state]
  std::vector<LayerState> layers_;
  std::map<std::int32_t, bool> triggers_;
  std::vector<AnimationPose> poses_;  // one a layer
  float speed_ = 1;
};

}  // namespace quill::engine
