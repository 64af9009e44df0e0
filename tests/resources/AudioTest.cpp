/*
 * Plays short generated sounds through the AudioManager and looks at the state of its two sources,
 * one for looping music and one for effects and overlapping one-shots. The fixture packs the WAV
 * files into bundles before a test asks for them by path. Time moves only when a test calls
 * Step(), at 1/30 s a step, so positions and ends of clips can be worked out from the clip
 * lengths. Sounds started without a Step() between them therefore still count as playing together.
 */
#include <cstdlib>

#include "ResourceFixture.h"
#include "engine/audio/AudioOutput.h"
#include "engine/components/PointerClickHandler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "resources/AudioManager.h"
#include "resources/ResourceMgr.h"
#include "resources/UIButtonSound.h"

namespace quill::testing {
namespace {

class AudioTest : public ResourceFixture {
 protected:
  // The sources have to be written before Pack() turns the folders into bundles. A sound's path is
  // then the bundle's folder followed by the asset's name: "sound/bg/main" is "main" in
  // "sound/bg".
  AudioTest() {
    MakeBundleFolder("sound/bg");
    WriteSource("sound/bg/main.wav", Wav(22050));  // one second
    WriteSource("sound/bg/battle.wav", Wav(22050));
    MakeBundleFolder("sound/sfx");
    WriteSource("sound/sfx/hit.wav", Wav(2205));  // a tenth of a second
    MakeBundleFolder("music");
    WriteSource("music/sfx_ui_button_in.wav", Wav(2205));
    Pack();
    audio = resources::AudioManager::Instance();
  }
  // The tests read the sources directly, since the manager's calls return nothing that tells
  // whether a sound started.
  engine::AudioSource& music() { return *audio->BgMusicSource(); }
  engine::AudioSource& effects() { return *audio->ShotMusicSource(); }

  resources::AudioManager* audio = nullptr;
};

TEST_F(AudioTest, InstanceMakesItsObjectsAndSurvivesSceneChanges) {
  EXPECT_EQ(resources::AudioManager::Instance(), audio);
  engine::GameObject* holder = engine::GameObject::Find("AudioManager");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(engine::GameObject::Find("AudioManager/OneShot"), nullptr);
  EXPECT_EQ(music().gameObject(), holder);
  EXPECT_EQ(effects().gameObject()->name(), "OneShot");
  EXPECT_TRUE(engine::SceneManager::Instance().SurvivesSceneChange(*holder));
}

TEST_F(AudioTest, MusicPlaysOnceLoopsAndRestartsOnlyAfterAStop) {
  audio->PlayBgMusic("sound/bg/main");
  ASSERT_TRUE(music().isPlaying());
  EXPECT_TRUE(music().loop);
  // What is remembered is the clip's name, the last part of the path.
  EXPECT_EQ(audio->PrevBgMusic(), "main");
  Step(15);  // half a second at 1/30 s
  double into = music().time();
  EXPECT_GT(into, 0.4);
  audio->PlayBgMusic("sound/bg/main");  // the same path: nothing, no restart
  EXPECT_EQ(music().time(), into);
  // 45 steps make 1.5 seconds in all, half a second more than the clip lasts.
  Step(30);  // past the end: a looping track goes on
  EXPECT_TRUE(music().isPlaying());

  // Stopping also forgets the track's name. Without that the next request for the same path would
  // count as a repeat and do nothing.
  audio->StopBgMusic();
  EXPECT_FALSE(music().isPlaying());
  EXPECT_EQ(music().clip(), nullptr);
  EXPECT_EQ(audio->PrevBgMusic(), std::nullopt);
  audio->PlayBgMusic("sound/bg/main");
  EXPECT_TRUE(music().isPlaying());
  EXPECT_EQ(music().time(), 0.0);
}

// The switch treats the three kinds of sound differently: music is paused where it stands, a new
// effect is dropped, and a one-shot is still started.
TEST_F(AudioTest, SwitchesPauseMusicAndStopNewEffectsButNotOneShots) {
  audio->PlayBgMusic("sound/bg/main");
  audio->SoundPow(false);
  EXPECT_FALSE(audio->isOpenBgMusic);
  EXPECT_TRUE(music().isPaused());
  audio->PlaySoundEffect("sound/sfx/hit");
  EXPECT_FALSE(effects().isPlaying());
  audio->PlayOneShot("sound/sfx/hit", 0.5f);
  EXPECT_EQ(effects().oneShotCount(), 1u);

  double pausedAt = music().time();
  // Five steps are about 0.17 s: longer than the one-shot's 0.1 s, so it ends while the paused
  // music keeps its position.
  Step(5);
  EXPECT_EQ(music().time(), pausedAt);
  audio->SoundPow(true);
  EXPECT_TRUE(music().isPlaying());
  EXPECT_EQ(music().time(), pausedAt);      // resumed, not restarted
  EXPECT_EQ(effects().oneShotCount(), 0u);  // the first one-shot has ended meanwhile
  audio->PlayOneShot("sound/sfx/hit", 0.5f);
  audio->PlaySoundEffect("sound/sfx/hit");
  EXPECT_TRUE(effects().isPlaying());
  EXPECT_EQ(effects().oneShotCount(), 1u);  // a new effect does not cut the one-shots
  Step(6);                                  // a tenth of a second: the effect and the one-shot end
  EXPECT_FALSE(effects().isPlaying());
  EXPECT_EQ(effects().oneShotCount(), 0u);
}

TEST_F(AudioTest, MusicAskedForWhileOffIsRememberedNotPlayed) {
  audio->SoundPow(false);
  // The clip is loaded by hand here because PlayBgMusic is to be given a clip instead of a path;
  // the remembered name then comes from the clip.
  engine::AudioClip* battle =
      resources::ResourceMgr::Instance().LoadAsset<engine::AudioClip>("sound/bg", "battle");
  ASSERT_NE(battle, nullptr);
  audio->PlayBgMusic(battle);
  EXPECT_FALSE(music().isPlaying());
  EXPECT_EQ(audio->PrevBgMusic(), "battle");
  audio->SoundPow(true);  // the source has no clip yet: nothing to resume
  EXPECT_FALSE(music().isPlaying());
  // The path ends in "battle", the name remembered while the sound was off, so the call is taken
  // as a repeat and nothing starts, even with the sound on again.
  audio->PlayBgMusic("sound/bg/battle");
  EXPECT_FALSE(music().isPlaying());  // "the same track"
}

TEST_F(AudioTest, PauseAndResumeAndMuteAndVolumeActOnTheSources) {
  audio->PlayBgMusic("sound/bg/main");
  audio->PauseBgMusic();
  EXPECT_TRUE(music().isPaused());
  audio->ReSumeBgMusic();
  EXPECT_TRUE(music().isPlaying());
  audio->SetBgAudioMute(true);
  EXPECT_TRUE(audio->GetBgAudioMute());
  // Muting silences the source but neither pauses nor stops it.
  EXPECT_TRUE(music().isPlaying());  // runs on silently
  audio->SetShotAudioVolume(0.25f);
  EXPECT_FLOAT_EQ(audio->GetShotAudioVolume(), 0.25f);
  // Volumes are held to at most 1, so 3 is stored as 1.
  audio->SetBgAudioVolume(3);
  EXPECT_FLOAT_EQ(audio->GetBgAudioVolume(), 1);
  // One sound of either kind is started, so that StopSound() has to end both the effect and the
  // one-shot.
  audio->PlayOneShot("sound/sfx/hit", 1);
  audio->PlaySoundEffect("sound/sfx/hit");
  audio->StopSound();
  EXPECT_FALSE(effects().isPlaying());
  EXPECT_EQ(effects().oneShotCount(), 0u);
}

TEST_F(AudioTest, OneShotClipsAreCachedByPathMissingOnesToo) {
  audio->PlayOneShot("sound/sfx/hit", 1);
  audio->PlayOneShot("sound/sfx/missing", 1);
  EXPECT_EQ(effects().oneShotCount(), 1u);
  // The bundles can go: the cache keeps the clip, and does not look for the missing one.
  resources::ResourceMgr::Instance().UnloadBundleCache(true);
  std::filesystem::remove_all(dataDir);
  audio->PlayOneShot("sound/sfx/hit", 1);
  audio->PlayOneShot("sound/sfx/missing", 1);
  // The two hits count and the two misses add nothing. No Step() has run, so the first hit has not
  // ended.
  EXPECT_EQ(effects().oneShotCount(), 2u);
}

// Unloading the bundle with its assets destroys the clip the path cache refers to. The second call
// must notice that and load the clip anew instead of playing a dead one.
TEST_F(AudioTest, AOneShotClipUnloadedWithItsBundleIsLoadedAgain) {
  audio->PlayOneShot("sound/sfx/hit", 1);
  resources::ResourceMgr::Instance().UnloadBundle("sound/sfx", true);
  audio->PlayOneShot("sound/sfx/hit", 1);
  EXPECT_EQ(effects().oneShotCount(), 2u);
}

// Raises the click the way the UI's pointer routing does, ignoring it for its own purposes
// the way a button in its cool-down would.
class CoolDownButton : public engine::Behaviour, public engine::PointerClickHandler {
 public:
  int accepted = 0;
  void OnPointerClick() override {
    if (accepted == 0) ++accepted;
  }
};

TEST_F(AudioTest, TwoQuickClicksSoundTwiceEvenWhenTheButtonIgnoresOne) {
  engine::GameObject* button = engine::GameObject::Create("Button");
  auto* own = button->AddComponent<CoolDownButton>();
  auto* sound = button->AddComponent<resources::UIButtonSound>();
  // The folder was packed as "music", so this also shows that the bundle lookup ignores case.
  sound->soundName = "Music/sfx_ui_button_in";
  // The result is the number of handlers reached: the button's own and the sound's. Both get the
  // click whatever the other does with it, which is why the second click sounds although the
  // button does not count it.
  EXPECT_EQ(engine::PointerClickHandler::DispatchClick(*button), 2);
  engine::PointerClickHandler::DispatchClick(*button);
  EXPECT_EQ(own->accepted, 1);
  EXPECT_EQ(effects().oneShotCount(), 2u);
}

TEST_F(AudioTest, WithADeviceTheSourcesAreMixedIntoIt) {
  // SDL reads this variable when its audio starts, so it has to be set before Open().
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::AudioOutput& output = engine::AudioOutput::Instance();
  if (!output.Open()) GTEST_SKIP() << "SDL has no dummy audio driver here";
  audio->PlayBgMusic("sound/bg/main");
  Step(3);
  EXPECT_GT(output.queuedFrames(), 0u);
  // A peak above zero shows that real samples were queued and not just silence.
  EXPECT_GT(output.peak(), 0.1f);
  EXPECT_TRUE(music().isPlaying());
  // The output is a single shared instance, so it is closed again to keep later tests without a
  // device.
  output.Close();
}

}  // namespace
}  // namespace quill::testing
