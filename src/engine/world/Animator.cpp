/*
 * Runs one state machine for each controller layer and turns it into weighted clip samples.
 * SetController builds clips_, layers_ and poses_ side by side, so one layer index serves them and
 * the controller's own layers. Step moves the times, finishes or starts fades and then calls Pose,
 * which samples the current and next state of each layer. Play calls Pose itself, while CrossFade
 * only changes the layer's state and leaves the transforms to the next pose.
 */
#include "engine/world/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <zlib.h>
#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/world/SharedRefs.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(Animator);

// The cast goes through 32 unsigned bits because uLong may be wider. The bytes "123456789" have
// the CRC 0xCBF43926, which comes back as -873187034.
std::int32_t Animator::StringToHash(std::string_view name) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name.data()),
                          static_cast<uInt>(name.size()));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(crc));
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
  if (!valid) return false;
  const std::int32_t h = Animator::StringToHash(name);
  return h == shortNameHash || h == fullPathHash;
}

// Starts the machine afresh: running fades, state times and set triggers are lost, even when the
// controller is the same. Without a controller the layer list stays empty, so layerCount is 0 and
// Step and Pose return early.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller,
                             const std::vector<std::shared_ptr<const AnimationClip>>& clips) {
  controller_ = std::move(controller);
  clipList_ = clips;
  clips_.clear();
  layers_.clear();
  poses_.clear();
  triggers_.clear();
  if (!controller_) return;
  for (const AnimatorLayerDesc& layer : controller_->layers) {
    std::vector<std::shared_ptr<const AnimationClip>> bound;
    for (const AnimatorStateDesc& state : layer.states) {
      std::shared_ptr<const AnimationClip> clip;
      // The search runs to the end, so of several clips with one name the last is bound.
      for (const auto& c : clips) {
        if (c && c->name == state.clip) clip = c;
      }
      if (!clip && !state.clip.empty())
        LogWarning("Animator: controller \"" + controller_->name + "\" state \"" + state.name +
                   "\" names the clip \"" + state.clip +
                   "\", which the model does not have; "
                   "the state moves nothing");
      // A missing clip is pushed as null, to keep the list's index equal to the state's index.
      bound.push_back(std::move(clip));
    }
    clips_.push_back(std::move(bound));
    LayerState ls;
    ls.current = layer.defaultState;
    layers_.push_back(ls);
  }
  poses_.resize(layers_.size());
  for (const std::string& t : controller_->triggers) triggers_[StringToHash(t)] = false;
}

const AnimationClip* Animator::ClipOf(int layer, int state) const {
  if (layer < 0 || state < 0 || static_cast<std::size_t>(layer) >= clips_.size() ||
      static_cast<std::size_t>(state) >= clips_[static_cast<std::size_t>(layer)].size())
    return nullptr;
  return clips_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(state)].get();
}

float Animator::LengthOf(int layer, int state) const {
  const AnimationClip* clip = ClipOf(layer, state);
  // A state without motion, or a one-key pose, lasts a second, so its time still moves.
  return clip && clip->length() > 0 ? clip->length() : 1.0f;
}

// In a 2 second state, 1.5 seconds gives 0.75 and 5 seconds gives 2.5, halfway through the third
// pass.
float Animator::Normalized(int layer, int state, float time) const {
  return time / LengthOf(layer, state);
}

int Animator::FindState(int layer, std::int32_t hash) const {
  if (!controller_ || layer < 0 || static_cast<std::size_t>(layer) >= controller_->layers.size())
    return -1;
  const auto& states = controller_->layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].shortNameHash == hash || states[i].fullPathHash == hash)
      return static_cast<int>(i);
  }
  return -1;
}

int Animator::LayerWith(std::int32_t hash) const {
  for (int l = 0; l < layerCount(); ++l) {
    if (FindState(l, hash) >= 0) return l;
  }
  return -1;
}

bool Animator::HasState(int layer, std::int32_t stateHash) const {
  return FindState(layer, stateHash) >= 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(std::int32_t hash, int layer, float normalizedTime) {
  // If no layer has the state, layer stays -1 and FindState answers -1 too, so the warning below
  // covers both cases.
  if (layer < 0) layer = LayerWith(hash);
  const int state = FindState(layer, hash);
  if (state < 0) {
    LogWarning("Animator on \"" + gameObject()->name() + "\": no state with hash " +
               std::to_string(hash) + (layer < 0 ? "" : " on layer " + std::to_string(layer)) +
               "; nothing changes");
    return;
  }
  LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  const bool same = ls.current == state;
  ls.next = -1;
  ls.current = state;
  // 0.25 in a 2 second state starts at 0.5 seconds. A value that is not finite falls through: a
  // new state then starts at 0 and the current one keeps its time.
  if (normalizedTime != kNoTime && std::isfinite(normalizedTime)) {
    ls.time = normalizedTime * LengthOf(layer, state);
  } else if (!same) {
    ls.time = 0;
  }
  Pose();
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer, float offset) {
  CrossFade(StringToHash(stateName), duration, layer, offset);
}

void Animator::CrossFade(std::int32_t hash, float duration, int layer, float offset) {
  if (layer < 0) layer = LayerWith(hash);
  const int state = FindState(layer, hash);
  if (state < 0) {
    LogWarning("Animator on \"" + gameObject()->name() + "\": no state with hash " +
               std::to_string(hash) + " to cross-fade to; nothing changes");
    return;
  }
  const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  const int from = ls.current >= 0 ? ls.current : state;
  // The fade is a share of the state being left: 0.25 from a 2 second state lasts 0.5 seconds. A
  // duration that is zero, negative or not finite makes 0, which StartTransition takes as an
  // immediate switch.
  const float seconds =
      std::isfinite(duration) && duration > 0 ? duration * LengthOf(layer, from) : 0;
  StartTransition(layer, state, seconds, offset != kNoTime && std::isfinite(offset) ? offset : 0);
}

// The offset is a share of the target state's length, unlike the fade, which arrives in seconds.
// Called during a fade, it replaces the next state and restarts the fade from the current one.
void Animator::StartTransition(int layer, int to, float seconds, float offset) {
  LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  const float start = offset * LengthOf(layer, to);
  if (!(seconds > 0) || ls.current < 0) {
    ls.current = to;
    ls.time = start;
    ls.next = -1;
    return;
  }
  ls.next = to;
  ls.nextTime = start;
  ls.fadeElapsed = 0;
  ls.fadeDuration = seconds;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (layer < 0 || layer >= layerCount()) return info;
  const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  const AnimatorStateDesc& s = controller_->layers[static_cast<std::size_t>(layer)]
                                   .states[static_cast<std::size_t>(ls.current)];
  info.shortNameHash = s.shortNameHash;
  info.fullPathHash = s.fullPathHash;
  info.length = LengthOf(layer, ls.current);
  info.normalizedTime = Normalized(layer, ls.current, ls.time);
  info.speed = s.speed;
  info.loop = s.loop;
  info.valid = true;
  return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (!IsInTransition(layer)) return info;
  const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  const AnimatorStateDesc& s = controller_->layers[static_cast<std::size_t>(layer)]
                                   .states[static_cast<std::size_t>(ls.next)];
  info.shortNameHash = s.shortNameHash;
  info.fullPathHash = s.fullPathHash;
  info.length = LengthOf(layer, ls.next);
  info.normalizedTime = Normalized(layer, ls.next, ls.nextTime);
  info.speed = s.speed;
  info.loop = s.loop;
  info.valid = true;
  return info;
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

void Animator::SetTrigger(std::int32_t hash) {
  auto it = triggers_.find(hash);
  if (it == triggers_.end()) {
    LogWarning("Animator on \"" + gameObject()->name() +
               "\": the controller has no trigger with hash " + std::to_string(hash));
    return;
  }
  it->second = true;
}

void Animator::ResetTrigger(std::int32_t hash) {
  if (auto it = triggers_.find(hash); it != triggers_.end()) it->second = false;
}

bool Animator::GetTrigger(std::string_view name) const {
  auto it = triggers_.find(StringToHash(name));
  return it != triggers_.end() && it->second;
}

// Does nothing during a fade. The first transition in the list that qualifies wins, so their order
// is their priority. The times before and after the step are both needed to tell a crossing from a
// time already past.
void Animator::RunTransitions(int layer, float previousTime) {
  LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  if (ls.next >= 0 || ls.current < 0) return;
  const AnimatorLayerDesc& desc = controller_->layers[static_cast<std::size_t>(layer)];
  const AnimatorStateDesc& state = desc.states[static_cast<std::size_t>(ls.current)];
  const float before = Normalized(layer, ls.current, previousTime);
  const float now = Normalized(layer, ls.current, ls.time);
  for (const AnimatorTransitionDesc& t : desc.transitions) {
    // A negative from stands for every state but the one the transition leads to, which keeps it
    // from restarting its own target.
    if (t.from != ls.current && !(t.from < 0 && t.to != ls.current)) continue;
    bool exitReached = true;
    // With a trigger, being past exitTime is enough, so a late trigger still fires. Without one
    // the step must cross it: for a loop with exitTime 0.75, going from 1.7 to 1.8 moves the floor
    // from 0 to 1 and fires, while 1.8 to 1.9 stays at 1.
    if (t.exitTime >= 0) {
      if (!t.trigger.empty()) {
        exitReached = now >= t.exitTime;
      } else if (state.loop) {
        // Once a pass: when the time crosses exitTime in any loop.
        exitReached = std::floor(before - t.exitTime) < std::floor(now - t.exitTime);
      } else {
        exitReached = before < t.exitTime && now >= t.exitTime;
      }
    }
    if (!exitReached) continue;
    // Tested after the exit time, so a trigger set early is not used up but waits for it.
    if (!t.trigger.empty()) {
      auto trig = triggers_.find(t.triggerHash);
      if (trig == triggers_.end() || !trig->second) continue;
      trig->second = false;
    }
    StartTransition(layer, t.to, t.duration * LengthOf(layer, ls.current), t.offset);
    return;
  }
}

void Animator::Step(float dt) {
  if (!controller_) return;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  dt *= speed_;
  if (!(dt >= 0)) dt = 0;  // a negative speed does not run time backwards
  for (int l = 0; l < layerCount(); ++l) {
    LayerState& ls = layers_[static_cast<std::size_t>(l)];
    const auto& states = controller_->layers[static_cast<std::size_t>(l)].states;
    const float previous = ls.time;
    // The state's own speed scales only its time, not the fade: dt 0.1 at animator speed 2 and
    // state speed 0.5 adds 0.1 seconds to the state and 0.2 to a fade.
    ls.time += dt * states[static_cast<std::size_t>(ls.current)].speed;
    if (ls.next >= 0) {
      ls.nextTime += dt * states[static_cast<std::size_t>(ls.next)].speed;
      ls.fadeElapsed += dt;
      if (ls.fadeElapsed >= ls.fadeDuration) {
        // The next state's time carries over, so its motion goes on without a jump. Transitions
        // out of it are first looked at in the following step.
        ls.current = ls.next;
        ls.time = ls.nextTime;
        ls.next = -1;
      }
    } else {
      RunTransitions(l, previous);
    }
  }
  Pose();
}

void Animator::Pose() {
  if (!controller_) return;
  const Transform& root = *transform();
  for (int l = 0; l < layerCount(); ++l) {
    const LayerState& ls = layers_[static_cast<std::size_t>(l)];
    const AnimatorLayerDesc& desc = controller_->layers[static_cast<std::size_t>(l)];
    AnimationPose& pose = poses_[static_cast<std::size_t>(l)];
    // 0.1 seconds into a 0.4 second fade gives 0.25: the next state weighs 0.25 and the current
    // one 0.75.
    const float fade = ls.next >= 0 && ls.fadeDuration > 0
                           ? std::clamp(ls.fadeElapsed / ls.fadeDuration, 0.0f, 1.0f)
                           : 0.0f;
    pose.Begin();
    auto add = [&](int state, float time, float weight) {
      const AnimationClip* clip = ClipOf(l, state);
      if (!clip) return;
      const bool loop = desc.states[static_cast<std::size_t>(state)].loop;
      pose.Add(*clip, root,
               WrapTime(time, clip->length(), loop ? WrapMode::kLoop : WrapMode::kClampForever),
               weight);
    };
    add(ls.current, ls.time, 1 - fade);
    if (ls.next >= 0) add(ls.next, ls.nextTime, fade);
    // Layers must be applied in order, since a weight below 1 mixes with what the earlier layers
    // have just written to the transforms.
    pose.Apply(l == 0 ? 1.0f : desc.weight);
  }
}

void Animator::Awake() {
  for (AnimationPose& p : poses_) p.Unbind();
}

void Animator::OnEnable() {
  AnimationSystem::Instance().Add(this);
}

void Animator::OnDisable() {
  // The system keeps a bare pointer, so a disabled player must take itself off the list to stop
  // being stepped.
  if (auto* system = AnimationSystem::InstanceIfMade()) system->Remove(this);
}

void Animator::ReadFields(const nlohmann::json& fields) {
  auto& refs = SharedRefs::Instance();
  // Starting from the present values lets a controller given alone be bound to the same clips.
  // Both are gathered in locals first, so a bad key throws before the running machine is touched.
  std::vector<std::shared_ptr<const AnimationClip>> clips = clipList_;
  if (fields.contains("clips")) {
    const auto& list = fields["clips"];
    if (!list.is_array()) throw std::invalid_argument("\"clips\" must be an array of clip keys");
    clips.clear();
    for (const auto& key : list) {
      if (!key.is_string()) throw std::invalid_argument("\"clips\" holds clip keys");
      auto clip = refs.Find<AnimationClip>(key.get<std::string>());
      if (!clip)
        throw std::invalid_argument("clip \"" + key.get<std::string>() + "\" is not loaded");
      clips.push_back(std::move(clip));
    }
  }
  std::shared_ptr<const AnimatorController> controller = controller_;
  if (fields.contains("controller")) {
    if (!fields["controller"].is_string())
      throw std::invalid_argument("\"controller\" must be a controller key");
    const std::string key = fields["controller"].get<std::string>();
    controller = refs.Find<AnimatorController>(key);
    if (!controller) throw std::invalid_argument("controller \"" + key + "\" is not loaded");
  }
  // Skipped when neither is given, because SetController would reset the states and triggers.
  if (fields.contains("clips") || fields.contains("controller")) SetController(controller, clips);
  if (fields.contains("speed")) {
    if (!fields["speed"].is_number()) throw std::invalid_argument("\"speed\" must be a number");
    SetSpeed(fields["speed"].get<float>());
  }
}

// Writes the list as it was given, not the clips bound to states, so clips that no state uses
// survive a round trip through ReadFields.
nlohmann::json Animator::WriteFields() const {
  auto& refs = SharedRefs::Instance();
  nlohmann::json clips = nlohmann::json::array();
  for (const auto& c : clipList_) clips.push_back(refs.Key(c));
  nlohmann::json fields = {{"clips", clips}, {"speed", speed_}};
  if (controller_) fields["controller"] = refs.Key(controller_);
  return fields;
}

}  // namespace quill::engine
