#pragma once
// The sample game started in this process as `quill run` starts it (headless, fixed
// clock, a fresh data folder), stepped until its lobby is on screen: the screen the
// renderer benches draw.

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneAsset.h"
#include "engine/frame/ManualClock.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "host/AppConst.h"
#include "host/LuaManager.h"
#include "platform/NativeMsgListener.h"
#include "startup/GameMgr.h"

namespace quill::bench {

class SampleLobby {
 public:
  // False when the sample's lobby did not come up (the reason is in `error`).
  bool Start(std::string& error) {
    namespace fs = std::filesystem;
    const fs::path app = QUILL_SAMPLE_APP;
    data_ = fs::temp_directory_path() / ("quill-bench-lobby-" + std::to_string(getpid()));
    fs::remove_all(data_);
    fs::create_directories(data_ / "cache");
    engine::Application& a = world.application();
    a.dataPath = app.string();
    a.persistentDataPath = data_.string();
    a.streamingAssetsPath = (app / "StreamingAssets").string();
    a.temporaryCachePath = (data_ / "cache").string();
    world.log().SetStderrLevel(engine::LogLevel::Off);
    world.SetScreenSize(1280, 720);
    engine::LogCapture log;
    engine::SceneManager::Instance().SetFirstSceneName("Main");
    if (auto* scene = engine::Resources::Instance().Load<engine::SceneAsset>("Scenes/Main"))
      engine::SceneManager::Instance().OpenScene(*scene, engine::LoadSceneMode::kSingle);
    engine::GameObject* listener =
        engine::GameObject::Create(std::string(platform::NativeMsgListener::kObjectName));
    listener->AddComponent<platform::NativeMsgListener>();
    engine::SceneManager::DontDestroyOnLoad(listener);
    startup::GameMgr::Instance();
    for (int frame = 0; frame < 600 && !log.Contains(engine::LogLevel::Info, "UILobby: ready");
         ++frame)
      world.loop().Step();
    // The lobby's banner and fish settle in their first seconds.
    for (int frame = 0; frame < 60; ++frame) world.loop().Step();
    if (!log.Contains(engine::LogLevel::Info, "UILobby: ready")) {
      error = "the sample's lobby did not open: " + log.Text().substr(0, 2000);
      return false;
    }
    return true;
  }
  ~SampleLobby() {
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }

  engine::World world{std::make_unique<engine::ManualClock>(1.0 / host::AppConst::GameFrameRate)};

 private:
  std::filesystem::path data_;
};

}  // namespace quill::bench
