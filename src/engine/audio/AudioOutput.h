#pragma once
// Where the sources' sound goes. Once per frame (after the late updates) every enabled
// AudioSource moves on by that frame's real duration. Until Open succeeds the sound goes
// nowhere and only the sources' state changes; after it, their mix is queued on an SDL2
// audio device from the main thread (no audio callback, so no lock), at most kMaxQueued
// seconds ahead. The runner opens it when the client runs windowed; tests open SDL's
// "dummy" or "disk" driver.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "engine/scene/Object.h"

namespace quill::engine {

class AudioSource;

class AudioOutput : public Singletion<AudioOutput> {
 public:
  static constexpr int kSilentRate = 48000;
  static constexpr double kMaxQueued = 0.25;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device (or the driver's); false, with a warning, when there is none.
  bool Open();
  void Close();
  bool isOpen() const noexcept { return device_ != 0; }
  int rate() const noexcept { return rate_; }

  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

  // One frame of output (the frame hook calls it).
  void Mix(double seconds);

  // Frames queued on the device so far, and the loudest sample queued (tests).
  std::uint64_t queuedFrames() const noexcept { return queuedFrames_; }
  float peak() const noexcept { return peak_; }

 private:
  std::vector<Handle<AudioSource>> sources_;
  std::vector<float> mix_;
  std::vector<std::int16_t> pcm_;
  std::uint32_t device_ = 0;
  int rate_ = kSilentRate;
  double carry_ = 0;
  std::uint64_t hook_ = 0;
  bool sdlAudioStarted_ = false;
  std::uint64_t queuedFrames_ = 0;
  float peak_ = 0;
};

}  // namespace quill::engine
