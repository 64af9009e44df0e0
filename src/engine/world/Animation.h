#pragma once
// The clip player: named clip states on its object's tree, each with its time, speed,
// wrap mode and weight. Play starts one state and stops the others; CrossFade fades one
// in over some seconds while the others fade out; Stop stops (and rewinds) all. The
// playing states are sampled into the transforms every frame, between the updates and
// the late updates, blended by weight during a fade.
//
// A state's time keeps growing while it plays (its normalized time passes 1 for a looping
// clip); a Once clip stops itself at its end and rewinds, a ClampForever one holds its
// last pose.
//
// Fields: "clips": [clip keys], "clip": the default clip's name (the first clip when not
// given), "playAutomatically" (true: the default clip starts when the object is first
// enabled), "wrapMode": "Default", "Once", "Loop", "PingPong" or "ClampForever" for every
// state, "wrapModes": {"hit": "Once", ...} for single states. A clip whose own mode and
// the player's are Default plays Once.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/world/AnimationClip.h"
#include "engine/world/AnimationPose.h"
#include "engine/world/AnimationSystem.h"

namespace quill::engine {

class AnimationState {
 public:
  AnimationState(std::string name, std::shared_ptr<const AnimationClip> clip)
      : name_(std::move(name)), clip_(std::move(clip)) {}

  const std::string& name() const noexcept { return name_; }
  const std::shared_ptr<const AnimationClip>& clip() const noexcept { return clip_; }
  float length() const { return clip_ ? clip_->length() : 0; }

  float time = 0;
  float speed = 1;
  float weight = 0;
  bool enabled = false;
  WrapMode wrapMode = WrapMode::kDefault;

  float normalizedTime() const { return length() > 0 ? time / length() : 0; }
  void SetNormalizedTime(float t) { time = t * length(); }

 private:
  friend class Animation;
  std::string name_;
  std::shared_ptr<const AnimationClip> clip_;
  float fadeTarget_ = 0;  // weight the state fades toward
  float fadeRate_ = 0;    // weight per second; 0: no fade
};

class Animation : public Behaviour, public AnimatedPlayer {
  QUILL_COMPONENT(Animation)

 public:
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::kDefault;

  // Adds (or replaces) the state `name` playing `clip`.
  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
  std::size_t GetClipCount() const noexcept { return states_.size(); }
  // The state of that name, or nullptr.
  AnimationState* GetState(std::string_view name);
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  const std::vector<std::unique_ptr<AnimationState>>& states() const noexcept { return states_; }

  const std::string& defaultClip() const noexcept { return defaultClip_; }
  void SetDefaultClip(std::string name) { defaultClip_ = std::move(name); }

  // The default clip; false when there is none.
  bool Play();
  // False (and a warning) for a name it has no state of. A state already playing goes on
  // from where it is; every other state stops.
  bool Play(std::string_view name);
  void CrossFade(std::string_view name, float fadeLength = 0.3f);
  void Stop();
  void Stop(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;

  // Moves the playing states on by `deltaTime` and writes the pose (the frame loop calls
  // it; tests may too).
  void Step(float deltaTime);
  void StepAnimation(float deltaTime) override { Step(deltaTime); }
  // Writes the current pose without moving time on.
  void Sample();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  WrapMode WrapOf(const AnimationState& s) const;
  void Rewind(AnimationState& s);

  std::vector<std::unique_ptr<AnimationState>> states_;
  std::string defaultClip_;
  AnimationPose pose_;
  bool startedOnce_ = false;
};

std::string_view WrapModeName(WrapMode mode);
// False for an unknown name.
bool WrapModeFromName(std::string_view name, WrapMode& mode);

}  // namespace quill::engine
