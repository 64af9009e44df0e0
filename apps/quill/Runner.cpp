#include "Runner.h"

#include "SignalEscape.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneAsset.h"
#include "engine/frame/ManualClock.h"
#include "engine/frame/RealClock.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "host/AppConst.h"
#include "host/LuaManager.h"
#include "host/Settings.h"
#include "lua/CallGuard.h"
#include "platform/AndroidClass.h"
#include "platform/NativeMsgListener.h"
#include "sockets/TCPClientMgr.h"
#include "startup/GameMgr.h"

namespace quill::app {

namespace fs = std::filesystem;

namespace {
engine::World* runningWorld = nullptr;
SignalEscape* runningEscape = nullptr;

extern "C" void OnSignal(int signal) {
  // Each step is async-signal-safe: RequestQuit stores an atomic flag (the frame loop ends
  // after the current frame and the quit runs in its usual order), the interrupt sets a
  // Lua hook that stops a script still running, the escape posts a semaphore.
  if (runningWorld) runningWorld->RequestQuit();
  lua::InterruptFromSignal(signal);
  if (runningEscape) runningEscape->Signalled(signal);
}

int ExitStatus(const RunOptions& options) {
  host::LuaManager* manager = host::LuaManager::InstanceIfExists();
  if (!manager) return 0;
  if (std::optional<int> status = manager->RequestedExitStatus()) return *status;
  const bool bounded = options.frames >= 0 || options.stopOnScriptError;
  if (bounded && manager->ScriptErrorCount() > 0) {
    engine::LogError("Quill host: " + std::to_string(manager->ScriptErrorCount()) +
                     " script error(s) reached the host; exit status 1");
    return 1;
  }
  return 0;
}

void Prepare(engine::World& world, const RunOptions& options, const fs::path& appDir,
             const fs::path& dataDir) {
  engine::Application& app = world.application();
  app.dataPath = appDir.string();
  app.persistentDataPath = dataDir.string();
  app.streamingAssetsPath = (appDir / "StreamingAssets").string();
  app.temporaryCachePath = (dataDir / "cache").string();
  fs::create_directories(dataDir / "cache");
  world.log().SetStderrLevel(options.logLevel);
  // The value is not logged: settings hold keys.
  for (const auto& [key, value] : options.settings) {
    host::Settings::Instance().Override(key, value);
    world.log().Info("Setting " + key + " given on the command line");
  }
  app.version = host::Settings::Instance().GetString("app.version", "1.0.0");
}
// The app's first scene holds what must exist before any script runs (the UI root with
// its layers); an app without one starts with an empty scene.
void OpenFirstScene(const std::string& name) {
  engine::SceneManager::Instance().SetFirstSceneName(name);
  auto* scene = engine::Resources::Instance().Load<engine::SceneAsset>("Scenes/" + name);
  if (!scene) {
    engine::LogInfo("Quill host: no first scene \"Scenes/" + name + "\" in the app package");
    return;
  }
  engine::SceneManager::Instance().OpenScene(*scene, engine::LoadSceneMode::kSingle);
}
}  // namespace

std::string DefaultDataDir(const std::string& appName) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".local" / "share";
  }
  return (base / "quill" / appName).string();
}

int Run(const RunOptions& options) {
  std::error_code ec;
  fs::path appDir = fs::absolute(options.appDir, ec);
  if (ec || !fs::is_directory(appDir)) {
    std::cerr << "quill: the app folder " << options.appDir << " does not exist\n";
    return 2;
  }
  appDir = fs::weakly_canonical(appDir);
  fs::path dataDir = options.dataDir.empty() ? fs::path(DefaultDataDir(appDir.filename().string()))
                                             : fs::absolute(options.dataDir);

  std::unique_ptr<engine::Clock> clock;
  if (options.fixedClock)
    clock = std::make_unique<engine::ManualClock>(1.0 / host::AppConst::GameFrameRate);
  else
    clock = std::make_unique<engine::RealClock>();
  engine::World world(std::move(clock));
  try {
    Prepare(world, options, appDir, dataDir);
  } catch (const std::exception& e) {
    std::cerr << "quill: cannot prepare the data folder " << dataDir << ": " << e.what() << "\n";
    return 2;
  }
  world.log().Info("Quill host: app " + appDir.string() + ", data " + dataDir.string());

  InputScript input;
  try {
    if (!options.inputFile.empty()) input = InputScript::Load(options.inputFile);
    if (!options.packetLog.empty()) sockets::TCPClientMgr::Instance().RecordTo(options.packetLog);
    if (!options.packetReplay.empty())
      sockets::TCPClientMgr::Instance().ReplayFrom(options.packetReplay);
  } catch (const std::exception& e) {
    std::cerr << "quill: " << e.what() << "\n";
    return 2;
  }
  for (const InputStep& click : options.clicks) input.Add(click);
  world.loop().AddHook(engine::FramePhase::FrameStart, "Input",
                       [&] { input.RunDue(world.time().frameCount); });

  RunnerScreen screen(world, options.screen, "Quill - " + appDir.filename().string());

  SignalEscape escape;
  runningEscape = &escape;
  runningWorld = &world;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // The first scene: the package's built-in "Scenes/Main" when it has one (what is needed
  // before the first unpack), the receiver of the activity's messages, then the start-up
  // component, from which everything else comes up. The activity starts first so that
  // its start-up messages and control socket are there before any script runs. The
  // receiver and the start-up object stay when scripts open other scenes.
  OpenFirstScene(options.firstScene);
  engine::GameObject* listener =
      engine::GameObject::Create(std::string(platform::NativeMsgListener::kObjectName));
  listener->AddComponent<platform::NativeMsgListener>();
  engine::SceneManager::DontDestroyOnLoad(listener);
  platform::AndroidClass::ActivityJavaObject();
  startup::GameMgr::Instance();  // and the script host, whose state and scripts start in the first
                                 // frame
  host::LuaManager::Instance()->SetStopOnScriptError(options.stopOnScriptError);
  const std::int64_t frames = world.loop().Run(options.frames);
  escape.LoopEnded();
  // The quit order may call scripts again.
  lua::ClearInterrupt();
  // A spent frame budget quits the same way as a quit request.
  world.DispatchApplicationQuit();
  world.log().Info("Quill host: quit after " + std::to_string(frames) + " frames");
  screen.ReportMissed(frames);
  const int status = ExitStatus(options);

  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  runningWorld = nullptr;
  runningEscape = nullptr;
  return status;
}

}  // namespace quill::app
