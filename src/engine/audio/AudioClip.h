/*
 * Wraps shared decoded samples as an asset and derives the clip's length from them. Sources copy
 * the shared pointer from data(), so a sound already playing does not depend on the clip object
 * staying alive.
 */
#pragma once
// A sound decoded from a WAV or Ogg Vorbis file.

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioSamples.h"

namespace quill::engine {

class AudioClip final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kAudioClip;
  // samples must not be null: the accessors dereference it unchecked.
  AudioClip(std::string name, ObjectId bundle, std::shared_ptr<const AudioSamples> samples)
      : Asset(std::move(name), bundle), samples_(std::move(samples)) {}
  AssetKind kind() const noexcept override { return kKind; }
  int channels() const noexcept { return samples_->channels; }
  int frequency() const noexcept { return samples_->frequency; }
  // Frames (samples per channel).
  int samples() const noexcept { return static_cast<int>(samples_->frames()); }
  // Seconds.
  double length() const noexcept {
    // 72000 frames at 48000 Hz give 1.5 seconds; a rate of zero gives 0 instead of a division by
    // zero.
    return samples_->frequency > 0 ? static_cast<double>(samples_->frames()) / samples_->frequency
                                   : 0.0;
  }
  const std::shared_ptr<const AudioSamples>& data() const noexcept { return samples_; }

 private:
  std::shared_ptr<const AudioSamples> samples_;
};

}  // namespace quill::engine
