/*
 * Plays named clips on an object's transforms. Play, CrossFade and Stop only change the states'
 * flags, weights and fade settings; Step advances time and fades, and Sample blends the enabled
 * states into pose_ and writes it out. A state is active exactly while its enabled flag is set,
 * and Rewind is the common way to end one. While enabled, the component is listed with the
 * AnimationSystem.
 */
#include "engine/world/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/world/SharedRefs.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(Animation);

namespace {
// Used in both directions, by WriteFields and ReadFields, so a changed name no longer matches data
// already saved.
constexpr std::array<std::pair<WrapMode, std::string_view>, 5> kWrapNames{{
    {WrapMode::kDefault, "Default"},
    {WrapMode::kOnce, "Once"},
    {WrapMode::kLoop, "Loop"},
    {WrapMode::kPingPong, "PingPong"},
    {WrapMode::kClampForever, "ClampForever"},
}};
}  // namespace

std::string_view WrapModeName(WrapMode mode) {
  for (const auto& [m, name] : kWrapNames) {
    if (m == mode) return name;
  }
  return "Default";
}

// Leaves mode untouched when the name is unknown.
bool WrapModeFromName(std::string_view name, WrapMode& mode) {
  for (const auto& [m, n] : kWrapNames) {
    if (n == name) {
      mode = m;
      return true;
    }
  }
  return false;
}

// A null clip is ignored and an empty name falls back to the clip's own. Replacing keeps the
// position in the list but creates a new, stopped state, so pointers to the old one from GetState
// become invalid.
void Animation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  if (!clip) return;
  if (name.empty()) name = clip->name;
  for (auto& s : states_) {
    if (s->name() == name) {
      s = std::make_unique<AnimationState>(name, std::move(clip));
      return;
    }
  }
  states_.push_back(std::make_unique<AnimationState>(std::move(name), std::move(clip)));
  // The first clip added becomes the default unless one was already set.
  if (defaultClip_.empty()) defaultClip_ = states_.back()->name();
}

AnimationState* Animation::GetState(std::string_view name) {
  for (auto& s : states_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

// The player's mode takes the place of the clip's own unless it is kDefault: a looping player with
// a ping-pong clip passes kLoop as the second choice after the state's own mode.
WrapMode Animation::WrapOf(const AnimationState& s) const {
  return EffectiveWrap(s.wrapMode, wrapMode != WrapMode::kDefault ? wrapMode : s.clip()->wrapMode,
                       WrapMode::kOnce);
}

// Resets playback but keeps speed and wrap mode. The transforms are not written, so the object
// stays in its last pose.
void Animation::Rewind(AnimationState& s) {
  s.enabled = false;
  s.weight = 0;
  s.time = 0;
  s.fadeRate_ = 0;
}

bool Animation::Play() {
  if (defaultClip_.empty()) return false;
  return Play(defaultClip_);
}

bool Animation::Play(std::string_view name) {
  AnimationState* target = GetState(name);
  if (!target) {
    LogWarning("Animation on \"" + gameObject()->name() + "\": no clip named \"" +
               std::string(name) + "\" to play");
    return false;
  }
  for (auto& s : states_) {
    if (s.get() != target) Rewind(*s);
  }
  // The time is left alone: a stopped state starts at 0 because Rewind put it there, and a running
  // one continues.
  target->enabled = true;
  target->weight = 1;
  // Cancels a fade in progress, which would otherwise go on pulling the weight away from 1.
  target->fadeRate_ = 0;
  // Shows the new pose at once, without waiting for the next Step.
  Sample();
  return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
  AnimationState* target = GetState(name);
  if (!target) {
    LogWarning("Animation on \"" + gameObject()->name() + "\": no clip named \"" +
               std::string(name) + "\" to fade to");
    return;
  }
  // Written as a negation so that NaN also ends up in Play, as zero and negative lengths do; the
  // division below needs a positive length.
  if (!(fadeLength > 0)) {
    Play(name);
    return;
  }
  // Weight per second for a full change from 0 to 1. A fade of 0.5 s gives 2, so a state at weight
  // 0.4 is already out after 0.2 s.
  const float rate = 1 / fadeLength;
  for (auto& s : states_) {
    if (s.get() == target) continue;
    if (s->enabled) {
      s->fadeTarget_ = 0;
      s->fadeRate_ = rate;
    }
  }
  // A target that is already playing keeps its weight and time, so fading back to it midway does
  // not jump.
  if (!target->enabled) {
    target->enabled = true;
    target->weight = 0;
  }
  target->fadeTarget_ = 1;
  target->fadeRate_ = rate;
}

void Animation::Stop() {
  for (auto& s : states_) Rewind(*s);
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) Rewind(*s);
}

bool Animation::IsPlaying(std::string_view name) const {
  for (const auto& s : states_) {
    if (s->name() == name) return s->enabled;
  }
  return false;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

void Animation::Step(float dt) {
  // A bad frame time counts as no time passing, because a NaN added to a state's time would stay
  // there.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  for (auto& s : states_) {
    if (!s->enabled) continue;
    s->time += dt * (std::isfinite(s->speed) ? s->speed : 0);
    if (s->fadeRate_ > 0) {
      const float step = s->fadeRate_ * dt;
      if (s->weight < s->fadeTarget_) {
        // The clamp returns the target itself, which is what makes the exact comparison below
        // reliable.
        s->weight = std::min(s->fadeTarget_, s->weight + step);
      } else {
        s->weight = std::max(s->fadeTarget_, s->weight - step);
      }
      if (s->weight == s->fadeTarget_) s->fadeRate_ = 0;
    }
  }
  Sample();
  // After the pose, so a Once clip shows its last frame on the frame it ends.
  for (auto& s : states_) {
    if (!s->enabled) continue;
    // A state started by Play can also have a fade target of 0 and no rate; its weight of 1 is
    // what keeps it from counting as faded out.
    const bool faded = s->fadeTarget_ == 0 && s->fadeRate_ == 0 && s->weight == 0;
    // Compares the unwrapped time. With length 1 and time 1.02, Sample has just shown the pose at
    // 1, and now the state is rewound. A clip of length 0 does not end this way.
    const bool ended = WrapOf(*s) == WrapMode::kOnce && s->length() > 0 && s->time >= s->length();
    if (faded || ended) Rewind(*s);
  }
}

// Weights go to the pose as they are. When no state contributes, Apply is skipped and the
// transforms keep whatever they hold.
void Animation::Sample() {
  pose_.Begin();
  bool any = false;
  const Transform& root = *transform();
  for (const auto& s : states_) {
    if (!s->enabled || !(s->weight > 0)) continue;
    pose_.Add(*s->clip(), root, WrapTime(s->time, s->length(), WrapOf(*s)), s->weight);
    any = true;
  }
  if (any) pose_.Apply();
}

void Animation::Awake() {
  pose_.Unbind();
}

void Animation::OnEnable() {
  AnimationSystem::Instance().Add(this);
  // Automatic play happens on the first enable only. Later ones resume the states as they were,
  // since disabling does not rewind them.
  if (!startedOnce_ && playAutomatically) Play();
  startedOnce_ = true;
}

void Animation::OnDisable() {
  if (auto* system = AnimationSystem::InstanceIfMade()) system->Remove(this);
}

// The order matters: "clips" builds the states that "wrapModes" looks up, and it sets a default
// that "clip" may then override. A field that is absent leaves its current value.
void Animation::ReadFields(const nlohmann::json& fields) {
  if (fields.contains("clips")) {
    const auto& list = fields["clips"];
    if (!list.is_array()) throw std::invalid_argument("\"clips\" must be an array of clip keys");
    states_.clear();
    // Has to be emptied, or AddClip would keep the old default instead of taking the first new
    // clip.
    defaultClip_.clear();
    for (const auto& key : list) {
      if (!key.is_string()) throw std::invalid_argument("\"clips\" holds clip keys");
      auto clip = SharedRefs::Instance().Find<AnimationClip>(key.get<std::string>());
      if (!clip)
        throw std::invalid_argument("clip \"" + key.get<std::string>() + "\" is not loaded");
      AddClip(std::move(clip));
    }
  }
  if (fields.contains("clip")) {
    if (!fields["clip"].is_string()) throw std::invalid_argument("\"clip\" is a clip name");
    // Not checked against the states here; an unknown name shows up as the warning in Play.
    defaultClip_ = fields["clip"].get<std::string>();
  }
  playAutomatically = fields.value("playAutomatically", playAutomatically);
  auto wrapFrom = [](const nlohmann::json& v, WrapMode& out) {
    if (!v.is_string() || !WrapModeFromName(v.get<std::string>(), out))
      throw std::invalid_argument(
          "a wrap mode is \"Default\", \"Once\", \"Loop\", \"PingPong\" or \"ClampForever\"");
  };
  if (fields.contains("wrapModes")) {
    if (!fields["wrapModes"].is_object())
      throw std::invalid_argument("\"wrapModes\" maps clip names to wrap modes");
    for (const auto& [name, mode] : fields["wrapModes"].items()) {
      AnimationState* s = GetState(name);
      if (!s) throw std::invalid_argument("\"wrapModes\" names no clip \"" + name + "\"");
      wrapFrom(mode, s->wrapMode);
    }
  }
  if (fields.contains("wrapMode")) wrapFrom(fields["wrapMode"], wrapMode);
}

nlohmann::json Animation::WriteFields() const {
  nlohmann::json clips = nlohmann::json::array();
  for (const auto& s : states_) {
    clips.push_back(SharedRefs::Instance().Key(std::const_pointer_cast<AnimationClip>(s->clip())));
  }
  nlohmann::json modes = nlohmann::json::object();
  for (const auto& s : states_) {
    // States on the default mode are left out, so "wrapModes" lists just the overrides.
    if (s->wrapMode != WrapMode::kDefault) modes[s->name()] = WrapModeName(s->wrapMode);
  }
  return {{"clips", clips},
          {"wrapModes", modes},
          {"clip", defaultClip_},
          {"playAutomatically", playAutomatically},
          {"wrapMode", WrapModeName(wrapMode)}};
}

}  // namespace quill::engine
