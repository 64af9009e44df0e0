#pragma once
// The activity of the desktop client, keeping the phone activity's contract (method
// names, argument lists, result types, and the messages it sends back):
// - device answers (OAID, operator) come from the settings;
// - the clipboard is the desktop's (SDL2) when the client runs windowed, else in memory;
// - every permission counts as granted;
// - web and app links are opened only when they are http or https (LinkOpener);
// - vendor log-in, pay, share and play-time calls answer with the messages of a scenario
//   file, or of a local control socket (see README.md), so that a game team can walk the
//   success, failure and cancel paths by hand or in tests.
// Messages go to the host through World::PostMessage, so they arrive on the main thread
// at the start of the next frame, as the phone's do.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame/FrameLoop.h"
#include "platform/ActivityControlSocket.h"
#include "platform/ActivityScenario.h"
#include "platform/Clipboard.h"
#include "platform/HostActivity.h"
#include "platform/LinkOpener.h"

namespace quill::engine {
class World;
}

namespace quill::platform {

class DesktopActivity final : public HostActivity {
 public:
  static constexpr const char* kClassName = "com.kelvra.tidewell.activity.MainActivity";
  // What RequestPermission answers: Android's PERMISSION_GRANTED.
  static constexpr std::int32_t kPermissionGranted = 0;

  enum class ClipboardKind { Automatic, Memory, System };

  struct Config {
    std::string oaid;
    std::string operatorName;
    std::int32_t permissionResult = kPermissionGranted;
    std::string linkOpener = "xdg-open";
    std::string scenarioPath;  // "" for none
    bool controlSocket = false;
    std::string controlSocketPath;  // "" for <persistent data>/activity-control.sock
    ClipboardKind clipboard = ClipboardKind::Automatic;

    // From the settings file (keys listed in README.md).
    static Config FromSettings();
  };

  // One call the host made, as the control socket reports it.
  struct CallRecord {
    std::string method;
    std::vector<ActivityArgument> arguments;
  };

  explicit DesktopActivity(Config config);
  ~DesktopActivity() override;

  std::string ClassName() const override { return kClassName; }
  Result Invoke(std::string_view method, std::span<const ActivityArgument> arguments,
                ActivityResultKind kind) override;

  // Sends the scenario's start messages and joins the frame loop (control socket, child
  // processes); once.
  void Start();
  // One frame's work; the frame loop calls it.
  void Poll();

  // Replaces the scenario (tests, the control socket's owner).
  void SetScenario(ActivityScenario scenario) { scenario_ = std::move(scenario); }
  // The answer to the next call of method, before the scenario's.
  void QueueAnswer(const std::string& method, ActivityScenario::Answer answer);

  const std::vector<CallRecord>& calls() const { return calls_; }
  const Config& config() const { return config_; }
  const ActivityControlSocket* controlSocket() const { return control_.get(); }
  LinkOpener& links() { return links_; }

 private:
  using Handler = std::function<Result(std::span<const ActivityArgument>)>;
  struct Method {
    std::vector<bool> stringArguments;  // true: String, false: int
    ActivityResultKind result;
    Handler run;
  };

  void DefineMethods();
  void Define(std::string name, std::vector<bool> stringArguments, ActivityResultKind result,
              Handler run);
  void DefineVendorCall(std::string name, std::vector<bool> stringArguments);
  Clipboard& clipboard();
  void Answer(std::string_view method, std::span<const ActivityArgument> arguments);
  void Post(const ActivityMessage& message);
  void Record(std::string_view method, std::span<const ActivityArgument> arguments);

  Config config_;
  engine::World* world_;
  std::map<std::string, Method, std::less<>> methods_;
  ActivityScenario scenario_;
  std::map<std::string, std::vector<ActivityScenario::Answer>, std::less<>> queued_;
  std::unique_ptr<Clipboard> clipboard_;
  LinkOpener links_;
  std::unique_ptr<ActivityControlSocket> control_;
  std::vector<CallRecord> calls_;
  std::optional<engine::FrameLoop::HookId> pollHook_;
  bool started_ = false;
};

}  // namespace quill::platform
