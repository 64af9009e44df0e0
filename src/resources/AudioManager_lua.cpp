// AudioManager as scripts reach it: the instance, the two switches and every operation; a
// clip is given by its path or as a clip object.
#include "lua/Bind.h"
#include "resources/AudioManager.h"

namespace quill::resources {

// PlaySoundEffect, PlayOneShot and PlayBgMusic are overloaded in C++, so a bare member pointer
// would be ambiguous. Each is given as two lambdas instead, one for a path and one for a clip,
// under a single script name. A new overload needs a lambda of its own here. The path forms load
// the clip themselves, and PlayOneShot also remembers it by path; the clip forms use the object
// the script already holds.
QUILL_LUA_BINDINGS(AudioManager) {
  using Clip = engine::AudioClip*;
  // Instance is a function run when the property is read, so it yields the manager of the current
  // World and builds one if there is none. The two switches are bound straight to the fields:
  // setting isOpenBgMusic to false bars later PlayBgMusic calls from starting a track but does not
  // pause the one playing. SoundPow is the call that changes both switches and acts on the music
  // source as well. Mute and volume belong to the sources and do not depend on the switches.
  m.Class<AudioManager, engine::Behaviour>("AudioManager")
      .Doc("background music and sound effects; clip paths are bundle + \"/\" + clip name")
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .Doc("the audio manager (made on first use; it survives scene changes)")
      .Property("isOpenSoundEffect", &AudioManager::isOpenSoundEffect)
      .Doc("sound effects switched on")
      .Property("isOpenBgMusic", &AudioManager::isOpenBgMusic)
      .Doc("background music switched on")
      .Method("SetBgAudioMute", &AudioManager::SetBgAudioMute)
      .Doc("mutes or unmutes the music source (it keeps running)")
      .Method("GetBgAudioMute", &AudioManager::GetBgAudioMute)
      .Doc("whether the music source is muted")
      .Method("SetShotAudioMute", &AudioManager::SetShotAudioMute)
      .Doc("mutes or unmutes the effect source")
      .Method("GetShotAudioMute", &AudioManager::GetShotAudioMute)
      .Doc("whether the effect source is muted")
      .Method("SetBgAudioVolume", &AudioManager::SetBgAudioVolume)
      .Doc("the music source's volume, 0 to 1")
      .Method("GetBgAudioVolume", &AudioManager::GetBgAudioVolume)
      .Doc("the music source's volume")
      .Method("SetShotAudioVolume", &AudioManager::SetShotAudioVolume)
      .Doc("the effect source's volume, 0 to 1")
      .Method("GetShotAudioVolume", &AudioManager::GetShotAudioVolume)
      .Doc("the effect source's volume")
      .Method(
          "PlaySoundEffect",
          [](AudioManager& a, const std::string& path) { a.PlaySoundEffect(path); },
          [](AudioManager& a, Clip clip) { a.PlaySoundEffect(clip); })
      .Doc(
          "plays an effect (path or clip) from the start, cutting the current one; not "
          "while effects are off")
      .Method(
          "PlayOneShot",
          [](AudioManager& a, const std::string& path, float scale) { a.PlayOneShot(path, scale); },
          [](AudioManager& a, Clip clip, float scale) { a.PlayOneShot(clip, scale); })
      .Doc(
          "plays an overlapping one-shot (path or clip) at a volume scale, whatever the "
          "switch")
      .Method(
          "PlayBgMusic", [](AudioManager& a, const std::string& path) { a.PlayBgMusic(path); },
          [](AudioManager& a, Clip clip) { a.PlayBgMusic(clip); })
      .Doc("loops a music track (path or clip) unless it is the one already asked for")
      .Method("StopBgMusic", &AudioManager::StopBgMusic)
      .Doc("stops the music and forgets the track")
      .Method("ReSumeBgMusic", &AudioManager::ReSumeBgMusic)
      .Doc("plays the paused music again")
      .Method("PauseBgMusic", &AudioManager::PauseBgMusic)
      .Doc("pauses the music")
      .Method("SoundPow", &AudioManager::SoundPow)
      .Doc("turns both switches on or off; off pauses the music, on resumes it")
      .Method("StopSound", &AudioManager::StopSound)
      .Doc("stops the current effect and every one-shot");
}

}  // namespace quill::resources
