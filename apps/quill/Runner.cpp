#include "Runner.h"

#include "FrameLimit.h"
#include "HostResources.h"
#include "ScriptDebugger.h"
#include "ScriptProfiler.h"
#include "ScriptWatcher.h"
#include "SignalEscape.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneAsset.h"
#include "engine/frame/ManualClock.h"
#include "engine/frame/PacedClock.h"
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

int ExitStatus(const RunOptions& options, const FrameLimit* limit) {
  host::LuaManager* manager = host::LuaManager::InstanceIfExists();
  if (!manager) return 0;
  if (std::optional<int> status = manager->RequestedExitStatus()) return *status;
  if (limit && limit->Hit()) {
    engine::LogError("Quill host: a frame ran longer than the limit; exit status 1");
    return 1;
  }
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

// A client does not start on settings it would have to guess: a file that does not parse
// or a value of the wrong kind stops it (the lines are logged); names it does not read
// are warned about.
bool SettingsUsable() {
  const host::Settings& settings = host::Settings::Instance();
  if (!settings.LoadError().empty()) return false;
  const host::SettingsReport report = settings.Check();
  for (const std::string& warning : report.warnings) engine::LogWarning(warning);
  for (const std::string& error : report.errors) engine::LogError(error);
  return report.errors.empty();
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
  const double frameSeconds = 1.0 / host::AppConst::GameFrameRate;
  if (options.clock == ClockKind::Fixed)
    clock = std::make_unique<engine::ManualClock>(frameSeconds);
  else if (options.clock == ClockKind::Paced)
    clock = std::make_unique<engine::PacedClock>(frameSeconds);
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
  if (std::optional<fs::path> hostResources = HostResourcesFolder())
    engine::Resources::Instance().SetHostRoot(*hostResources);
  else
    world.log().Warning(
        "Quill host: the host's own resources (host-resources beside the "
        "program) are missing: apps must bring every template they open");
  if (!SettingsUsable()) {
    world.log().Error("Quill host: not started: the settings need mending");
    return 2;
  }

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

  // A runaway script must not hang a bounded (CI) run.
  const bool bounded = options.frames >= 0 || options.stopOnScriptError;
  const double limitSeconds =
      host::Settings::Instance().GetDouble("lua.frameLimitSeconds", bounded ? 10.0 : 0.0);
  std::unique_ptr<FrameLimit> frameLimit;
  // A debugger holds frames on purpose.
  if (limitSeconds > 0 && options.debugPort < 0)
    frameLimit = std::make_unique<FrameLimit>(world, limitSeconds);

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
  // And the script host, whose state and scripts start in the first frame.
  startup::GameMgr::Instance();
  host::LuaManager::Instance()->SetStopOnScriptError(options.stopOnScriptError);
  host::LuaManager::Instance()->SetTrackScriptEntries(frameLimit != nullptr);
  std::unique_ptr<ScriptProfiler> profiler;
  if (!options.profile.empty()) profiler = std::make_unique<ScriptProfiler>(world, options.profile);
  std::unique_ptr<ScriptDebugger> debugger;
  if (options.debugPort >= 0) {
    try {
      debugger =
          std::make_unique<ScriptDebugger>(world, static_cast<std::uint16_t>(options.debugPort));
    } catch (const std::exception& e) {
      world.log().Error(std::string("Debugger: ") + e.what());
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      runningWorld = nullptr;
      runningEscape = nullptr;
      return 2;
    }
    debugger->WaitForClient(std::chrono::seconds(30));
  }
  std::unique_ptr<ScriptWatcher> watcher;
  if (options.watch) watcher = std::make_unique<ScriptWatcher>(world);
  const std::int64_t frames = world.loop().Run(options.frames);
  escape.LoopEnded();
  if (host::LuaManager::Instance()->StoppedAtFirstError())
    world.log().Error("Quill host: stopping at the first script error");
  // The quit order may call scripts again.
  lua::ClearInterrupt();
  // A spent frame budget quits the same way as a quit request.
  world.DispatchApplicationQuit();
  world.log().Info("Quill host: quit after " + std::to_string(frames) + " frames");
  screen.ReportMissed(frames);
  watcher.reset();
  debugger.reset();
  const bool profileWritten = !profiler || profiler->Finish();
  profiler.reset();
  int status = ExitStatus(options, frameLimit.get());
  frameLimit.reset();
  if (!profileWritten && status == 0) status = 2;

  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  runningWorld = nullptr;
  runningEscape = nullptr;
  return status;
}

}  // namespace quill::app
