#pragma once
// A source of sound on a scene object: a clip, play, pause, stop, overlapping one-shots
// with a volume scale, loop, mute and volume. Its state (what plays, how far) advances
// with the frames whether or not a sound device is open; with one open (AudioOutput),
// what it plays is also mixed into the device.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Behaviour.h"

namespace quill::engine {

class AudioSource : public Behaviour {
  QUILL_COMPONENT(AudioSource)

 public:
  AudioClip* clip() const noexcept { return clip_.Get(); }
  // Setting a clip stops the clip playing (not the one-shots).
  void SetClip(AudioClip* clip);
  bool loop = false;
  bool mute = false;
  float volume() const noexcept { return volume_; }
  void SetVolume(float value);

  // From the start; after Pause it goes on where it stopped.
  void Play();
  void Pause();
  void UnPause();
  // The clip and every one-shot.
  void Stop();
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

  // Playing the clip (not paused); one-shots do not count.
  bool isPlaying() const noexcept { return playing_ && !paused_; }
  bool isPaused() const noexcept { return playing_ && paused_; }
  std::size_t oneShotCount() const noexcept { return oneShots_.size(); }
  // Seconds into the clip.
  double time() const;

  // Moves on by frames of output at rate; with mix, adds the sound (stereo, interleaved
  // floats) into it. The output drives this once per frame.
  void Advance(std::size_t frames, int rate, float* mix);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Voice {
    std::shared_ptr<const AudioSamples> samples;
    double position = 0;  // in the clip's frames
    float gain = 1;
  };
  // Whether the voice is still sounding afterwards.
  static bool AdvanceVoice(Voice& voice, std::size_t frames, int rate, bool loop, float gain,
                           float* mix);

  Handle<AudioClip> clip_;
  Voice main_;
  bool playing_ = false;
  bool paused_ = false;
  float volume_ = 1;
  std::vector<Voice> oneShots_;
};

}  // namespace quill::engine
