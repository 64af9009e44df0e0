// AudioManager as scripts reach it: the instance, the two switches and every operation; a
// clip is given by its path or as a clip object.
#include "lua/Bind.h"
#include "resources/AudioManager.h"

namespace quill {

QUILL_LUA_BINDINGS(AudioManager) {
  using Clip = engine::AudioClip*;
  m.Class<AudioManager, engine::Behaviour>("AudioManager")
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .Property("isOpenSoundEffect", &AudioManager::isOpenSoundEffect)
      .Property("isOpenBgMusic", &AudioManager::isOpenBgMusic)
      .Method("SetBgAudioMute", &AudioManager::SetBgAudioMute)
      .Method("GetBgAudioMute", &AudioManager::GetBgAudioMute)
      .Method("SetShotAudioMute", &AudioManager::SetShotAudioMute)
      .Method("GetShotAudioMute", &AudioManager::GetShotAudioMute)
      .Method("SetBgAudioVolume", &AudioManager::SetBgAudioVolume)
      .Method("GetBgAudioVolume", &AudioManager::GetBgAudioVolume)
      .Method("SetShotAudioVolume", &AudioManager::SetShotAudioVolume)
      .Method("GetShotAudioVolume", &AudioManager::GetShotAudioVolume)
      .Method(
          "PlaySoundEffect",
          [](AudioManager& a, const std::string& path) { a.PlaySoundEffect(path); },
          [](AudioManager& a, Clip clip) { a.PlaySoundEffect(clip); })
      .Method(
          "PlayOneShot",
          [](AudioManager& a, const std::string& path, float scale) { a.PlayOneShot(path, scale); },
          [](AudioManager& a, Clip clip, float scale) { a.PlayOneShot(clip, scale); })
      .Method(
          "PlayBgMusic", [](AudioManager& a, const std::string& path) { a.PlayBgMusic(path); },
          [](AudioManager& a, Clip clip) { a.PlayBgMusic(clip); })
      .Method("StopBgMusic", &AudioManager::StopBgMusic)
      .Method("ReSumeBgMusic", &AudioManager::ReSumeBgMusic)
      .Method("PauseBgMusic", &AudioManager::PauseBgMusic)
      .Method("SoundPow", &AudioManager::SoundPow)
      .Method("StopSound", &AudioManager::StopSound);
}

}  // namespace quill
