/*
 * Keeps the playback state of one clip voice and any number of one-shot voices. The control
 * methods only change that state; AudioOutput calls Advance each frame while the component is
 * enabled, and AdvanceVoice moves each voice and adds its sound to the mix. Voices share ownership
 * of their samples, so they can outlast the clip asset.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioOutput.h"
#include "engine/scene/ComponentRegistry.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(AudioSource);

void AudioSource::SetClip(AudioClip* clip) {
  // The clip stops; one-shots play on.
  playing_ = false;
  paused_ = false;
  clip_ = clip;
  main_ = Voice{clip ? clip->data() : nullptr, 0, 1};
}

void AudioSource::SetVolume(float value) {
  volume_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void AudioSource::Play() {
  // Only a paused clip resumes; Play on one that is sounding starts it over.
  if (playing_ && paused_) {
    paused_ = false;
    return;
  }
  AudioClip* c = clip_.Get();
  if (!c) return;
  main_ = Voice{c->data(), 0, 1};
  playing_ = true;
  paused_ = false;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
  if (playing_) paused_ = false;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  main_.position = 0;
  oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  if (!clip) return;
  // The scale is not clamped, so a value above 1 amplifies; NaN becomes silence.
  oneShots_.push_back(Voice{clip->data(), 0, std::isnan(volumeScale) ? 0.0f : volumeScale});
}

double AudioSource::time() const {
  return main_.samples && main_.samples->frequency > 0 ? main_.position / main_.samples->frequency
                                                       : 0.0;
}

bool AudioSource::AdvanceVoice(Voice& voice, std::size_t frames, int rate, bool loop, float gain,
                               float* mix) {
  const AudioSamples* s = voice.samples.get();
  if (!s || s->frames() == 0 || rate <= 0) return false;
  // Clip frames per output frame: a 24000 Hz clip at 48000 Hz steps by 0.5, so each clip frame is
  // used twice, without interpolation.
  const double step = static_cast<double>(s->frequency) / rate;
  const double length = static_cast<double>(s->frames());
  if (!mix) {
    // Silent: only the position moves.
    voice.position += step * static_cast<double>(frames);
    if (voice.position < length) return true;
    if (!loop) return false;
    // Keeps the overshoot: position 250 in a clip of 100 frames becomes 50, even after several
    // loops in one call.
    voice.position = std::fmod(voice.position, length);
    return true;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    if (voice.position >= length) {
      if (!loop) return false;
      voice.position = std::fmod(voice.position, length);
    }
    auto at = static_cast<std::size_t>(voice.position) * s->channels;
    float left = s->samples[at] / 32768.0f;
    // Mono goes to both sides; of more than two channels only the first two are heard.
    float right = s->channels > 1 ? s->samples[at + 1] / 32768.0f : left;
    mix[2 * i] += left * gain;
    mix[2 * i + 1] += right * gain;
    voice.position += step;
  }
  // Reports the end in the same call that reaches it, so isPlaying does not lag a frame behind.
  if (voice.position >= length && !loop) return false;
  return true;
}

void AudioSource::Advance(std::size_t frames, int rate, float* mix) {
  const float gain = mute ? 0.0f : volume_;
  // At zero gain the voices take the silent path: they still move on and end on time.
  float* out = gain > 0 ? mix : nullptr;
  if (playing_ && !paused_ && !AdvanceVoice(main_, frames, rate, loop, gain, out)) {
    playing_ = false;
    main_.position = 0;
  }
  // One-shots ignore pause and loop, and each is removed once it has ended.
  std::erase_if(oneShots_, [&](Voice& v) {
    return !AdvanceVoice(v, frames, rate, false, gain * v.gain, out);
  });
}

void AudioSource::OnEnable() {
  AudioOutput::Instance().Register(this);
}

void AudioSource::OnDisable() {
  // Does not create an output just to leave it, as could otherwise happen during shutdown.
  if (auto* output = AudioOutput::InstanceIfMade()) output->Unregister(this);
}

}  // namespace quill::engine
