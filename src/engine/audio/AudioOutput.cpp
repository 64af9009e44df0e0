/*
 * Drives the sources once per frame and queues their mix on an SDL device. The constructor hooks
 * Mix into the world's loop; Mix turns elapsed time into a number of output frames, lets each live
 * source advance and add its sound, then clamps and queues the result. Without a device the same
 * steps run at kSilentRate with a null buffer, so playback state moves alike.
 */
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"

namespace quill::engine {

AudioOutput::AudioOutput() {
  hook_ = World::Current().loop().AddHook(FramePhase::AfterLateUpdate, "AudioOutput", [this] {
    Mix(World::Current().time().unscaledDeltaTime);
  });
}

AudioOutput::~AudioOutput() {
  Close();
  // The world may already be gone at shutdown, and its loop with it.
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
}

bool AudioOutput::Open() {
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarning(std::string("No sound: the audio system does not start: ") + SDL_GetError());
    return false;
  }
  sdlAudioStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // Only the rate may differ from the request, so Mix can rely on 16-bit stereo; the rate obtained
  // goes into rate_.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    LogWarning(std::string("No sound: no audio device: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioStarted_ = false;
    return false;
  }
  rate_ = have.freq;
  // SDL opens a device paused; without this the queue would never drain.
  SDL_PauseAudioDevice(device_, 0);
  LogInfo("Sound on " + std::string(SDL_GetCurrentAudioDriver()) + " at " + std::to_string(rate_) +
          " Hz");
  return true;
}

void AudioOutput::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (sdlAudioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdlAudioStarted_ = false;
  rate_ = kSilentRate;
}

void AudioOutput::Register(AudioSource* source) {
  Handle<AudioSource> handle(source);
  // A source listed twice would advance twice per frame and so play at double speed.
  if (std::find(sources_.begin(), sources_.end(), handle) == sources_.end())
    sources_.push_back(handle);
}

void AudioOutput::Unregister(AudioSource* source) {
  std::erase(sources_, Handle<AudioSource>(source));
}

void AudioOutput::Mix(double seconds) {
  if (!(seconds > 0)) return;
  // carry_ keeps the fraction of a frame. With 801.6 frames due each time, the first call makes
  // 801 and carries 0.6, the next has 802.2 and makes 802.
  double exact = seconds * rate_ + carry_;
  auto frames = static_cast<std::size_t>(std::min(exact, static_cast<double>(rate_)));
  carry_ = exact - static_cast<double>(frames);
  // One call makes at most a second of sound. After a 3-second stall the other two seconds are
  // dropped, not caught up later.
  if (carry_ > 1) carry_ = 0;
  if (frames == 0) return;
  std::erase_if(sources_, [](const Handle<AudioSource>& h) { return !h.Alive(); });

  // A device that is a quarter of a second ahead gets nothing this frame; the state moves.
  bool toDevice =
      device_ != 0 && SDL_GetQueuedAudioSize(device_) <
                          static_cast<Uint32>(kMaxQueued * rate_ * 2 * sizeof(std::int16_t));
  float* mix = nullptr;
  if (toDevice) {
    mix_.assign(frames * 2, 0.0f);
    mix = mix_.data();
  }
  // Walks a copy, so the loop would stay valid if the list changed during it.
  for (const Handle<AudioSource>& h : std::vector<Handle<AudioSource>>(sources_)) {
    if (AudioSource* source = h.Get()) source->Advance(frames, rate_, mix);
  }
  if (!toDevice) return;
  pcm_.resize(mix_.size());
  for (std::size_t i = 0; i < mix_.size(); ++i) {
    // Loud sources can add up beyond 1, which would not fit the 16-bit conversion below.
    float v = std::clamp(mix_[i], -1.0f, 1.0f);
    peak_ = std::max(peak_, std::fabs(v));
    pcm_[i] = static_cast<std::int16_t>(v * 32767.0f);
  }
  if (SDL_QueueAudio(device_, pcm_.data(),
                     static_cast<Uint32>(pcm_.size() * sizeof(std::int16_t))) == 0)
    queuedFrames_ += frames;
}

}  // namespace quill::engine
