/*
 * Gives each World one manager that sends music and sound effects to two audio sources. A path is
 * split into bundle and asset name, loaded through ResourceMgr and passed to the overload that
 * takes a clip, which does the playing. PlayBgMusic and PlaySoundEffect obey the switches, while
 * PlayOneShot ignores them and remembers its clips by path. The sources are held as handles and
 * checked before use. The name in prevBgMusic lets a repeated request leave the running track
 * alone.
 */
#include "resources/AudioManager.h"

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "resources/ResourceMgr.h"

namespace quill::resources {
namespace {

// Kept in the World's services, so a new World starts with an empty handle and builds its own
// manager.
struct RegisteredAudioManager {
  engine::Handle<AudioManager> instance;
};

}  // namespace

QUILL_REGISTER_COMPONENT(AudioManager);

AudioManager* AudioManager::Instance() {
  auto& registered = engine::World::Current().services().Get<RegisteredAudioManager>();
  if (AudioManager* known = registered.instance.Get()) return known;
  engine::GameObject* holder = engine::GameObject::Create("AudioManager");
  engine::GameObject* oneShot = engine::GameObject::Create("OneShot", holder);
  AudioManager* manager = holder->AddComponent<AudioManager>();
  // Registered before the sources are added, so a call of Instance from here on finds this manager
  // instead of building a second.
  registered.instance = manager;
  manager->m_bgMusicSource = holder->AddComponent<engine::AudioSource>();
  manager->m_shotMusicSource = oneShot->AddComponent<engine::AudioSource>();
  engine::SceneManager::DontDestroyOnLoad(holder);
  return manager;
}

std::string AudioManager::AssetNameOf(const std::string& clipPath) {
  std::size_t slash = clipPath.rfind('/');
  return slash == std::string::npos ? clipPath : clipPath.substr(slash + 1);
}

// In "sound/bg/main" the last slash is at 8, giving bundle "sound/bg" and asset "main". Without a
// slash, "click" names both the bundle and the asset.
engine::AudioClip* AudioManager::LoadClip(const std::string& clipPath) {
  std::size_t slash = clipPath.rfind('/');
  std::string bundle = slash == std::string::npos ? clipPath : clipPath.substr(0, slash);
  return ResourceMgr::Instance().LoadAsset<engine::AudioClip>(bundle, AssetNameOf(clipPath));
}

void AudioManager::SetBgAudioMute(bool mute) {
  if (auto* s = m_bgMusicSource.Get()) s->mute = mute;
}
bool AudioManager::GetBgAudioMute() const {
  auto* s = m_bgMusicSource.Get();
  return s && s->mute;
}
void AudioManager::SetShotAudioMute(bool mute) {
  if (auto* s = m_shotMusicSource.Get()) s->mute = mute;
}
bool AudioManager::GetShotAudioMute() const {
  auto* s = m_shotMusicSource.Get();
  return s && s->mute;
}
void AudioManager::SetBgAudioVolume(float volume) {
  if (auto* s = m_bgMusicSource.Get()) s->SetVolume(volume);
}
float AudioManager::GetBgAudioVolume() const {
  auto* s = m_bgMusicSource.Get();
  return s ? s->volume() : 0.0f;
}
void AudioManager::SetShotAudioVolume(float volume) {
  if (auto* s = m_shotMusicSource.Get()) s->SetVolume(volume);
}
// Zero can mean either a silent source or none at all.
float AudioManager::GetShotAudioVolume() const {
  auto* s = m_shotMusicSource.Get();
  return s ? s->volume() : 0.0f;
}

void AudioManager::PlaySoundEffect(const std::string& clipPath) {
  // The switch is tested before LoadClip, so nothing is loaded while effects are off.
  if (isOpenSoundEffect) PlaySoundEffect(LoadClip(clipPath));
}

void AudioManager::PlaySoundEffect(engine::AudioClip* clip) {
  engine::AudioSource* source = m_shotMusicSource.Get();
  if (!clip || !isOpenSoundEffect || !source) return;
  source->SetClip(clip);
  source->Play();
}

void AudioManager::PlayOneShot(const std::string& clipPath, float volumeScale) {
  auto it = m_cacheAudio.find(clipPath);
  if (it == m_cacheAudio.end() || (it->second.found && !it->second.clip.Alive())) {
    engine::AudioClip* clip = LoadClip(clipPath);
    // Overwrites an entry whose clip has died; a plain insert would leave the dead handle in
    // place.
    it = m_cacheAudio.insert_or_assign(clipPath, CachedClip{clip, clip != nullptr}).first;
  }
  PlayOneShot(it->second.clip.Get(), volumeScale);
}

void AudioManager::PlayOneShot(engine::AudioClip* clip, float volumeScale) {
  if (engine::AudioSource* source = m_shotMusicSource.Get(); clip && source)
    source->PlayOneShot(clip, volumeScale);
}

void AudioManager::PlayBgMusic(const std::string& clipPath) {
  // Compares just the last part of the path with the remembered clip name, so the bundle plays no
  // part and a repeated request loads nothing.
  if (isOpenBgMusic && AssetNameOf(clipPath) != prevBgMusic) PlayBgMusic(LoadClip(clipPath));
}

void AudioManager::PlayBgMusic(engine::AudioClip* clip) {
  if (!clip) return;
  if (isOpenBgMusic) {
    if (prevBgMusic == clip->name()) return;
    // Must come before the new clip and name are set, as it clears the name and, on a playing
    // source, the clip.
    StopBgMusic();
    if (engine::AudioSource* source = m_bgMusicSource.Get()) {
      source->loop = true;
      source->SetClip(clip);
      if (source->clip() && !source->isPlaying()) source->Play();
    }
  }
  prevBgMusic = clip->name();
}

void AudioManager::StopBgMusic() {
  if (engine::AudioSource* source = m_bgMusicSource.Get(); source && source->isPlaying()) {
    source->Stop();
    source->SetClip(nullptr);
  }
  // Cleared even when nothing was playing, so the same track can be asked for again.
  prevBgMusic.reset();
}

void AudioManager::ReSumeBgMusic() {
  if (engine::AudioSource* source = m_bgMusicSource.Get(); source && source->clip()) source->Play();
}

void AudioManager::PauseBgMusic() {
  if (engine::AudioSource* source = m_bgMusicSource.Get(); source && source->clip())
    source->Pause();
}

// The switches are set before the source is looked up, so they change even without one. Off keeps
// the clip and the remembered name, which lets on continue with the same track; effects already
// sounding are not stopped.
void AudioManager::SoundPow(bool isOn) {
  isOpenSoundEffect = isOn;
  isOpenBgMusic = isOn;
  engine::AudioSource* source = m_bgMusicSource.Get();
  if (!source) return;
  if (!isOn) {
    source->Pause();
  } else if (!source->isPlaying()) {
    source->loop = true;
    if (source->clip()) source->Play();
  }
}

// Leaves the music and both switches untouched.
void AudioManager::StopSound() {
  if (engine::AudioSource* source = m_shotMusicSource.Get()) source->Stop();
}

}  // namespace quill::resources
