#pragma once
// The game's sounds for the scripts: one looping music track on one source and sound
// effects on a second one, either one at a time or as overlapping one-shots. Clips come
// from bundles through the resource manager by path ("sound/bg/main": the asset "main"
// of the bundle "sound/bg"). Two switches turn effects and music on and off; mute and
// volume are set per source. It makes itself on first access, on an object
// "AudioManager" (with a child "OneShot") that survives scene changes.

#include <map>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Behaviour.h"

namespace quill::resources {

class AudioManager : public engine::Behaviour {
  QUILL_COMPONENT(AudioManager)

 public:
  static AudioManager* Instance();

  bool isOpenSoundEffect = true;
  bool isOpenBgMusic = true;

  void SetBgAudioMute(bool mute);
  bool GetBgAudioMute() const;
  void SetShotAudioMute(bool mute);
  bool GetShotAudioMute() const;
  void SetBgAudioVolume(float volume);
  float GetBgAudioVolume() const;
  void SetShotAudioVolume(float volume);
  float GetShotAudioVolume() const;

  void PlaySoundEffect(const std::string& clipPath);
  void PlaySoundEffect(engine::AudioClip* clip);
  void PlayOneShot(const std::string& clipPath, float volumeScale);
  void PlayOneShot(engine::AudioClip* clip, float volumeScale);
  void PlayBgMusic(const std::string& clipPath);
  void PlayBgMusic(engine::AudioClip* clip);
  void StopBgMusic();
  void ReSumeBgMusic();
  void PauseBgMusic();
  void SoundPow(bool isOn);
  void StopSound();

  // The music track last asked for; empty for none.
  const std::optional<std::string>& PrevBgMusic() const noexcept { return prevBgMusic; }
  engine::AudioSource* BgMusicSource() const { return m_bgMusicSource.Get(); }
  engine::AudioSource* ShotMusicSource() const { return m_shotMusicSource.Get(); }

 private:
  static engine::AudioClip* LoadClip(const std::string& clipPath);
  static std::string AssetNameOf(const std::string& clipPath);

  std::optional<std::string> prevBgMusic;
  engine::Handle<engine::AudioSource> m_bgMusicSource;
  engine::Handle<engine::AudioSource> m_shotMusicSource;
  // A path that gave no clip keeps an empty entry and is not tried again; an entry whose
  // clip went with its bundle (unloaded with its objects) is loaded afresh.
  struct CachedClip {
    engine::Handle<engine::AudioClip> clip;
    bool found = false;
  };
  std::map<std::string, CachedClip> m_cacheAudio;
};

}  // namespace quill::resources
