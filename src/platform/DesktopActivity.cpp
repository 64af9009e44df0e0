#include "platform/DesktopActivity.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "platform/HostBridge.h"
#include "platform/SdlClipboard.h"

namespace quill::platform {
namespace {

constexpr bool S = true;   // a String argument
constexpr bool I = false;  // an int argument

// std::get throws if the argument is an int, so handlers use this only for positions their
// signature marks as strings; Invoke has checked the types before a handler runs.
const std::string& Text(std::span<const ActivityArgument> arguments, std::size_t index) {
  return std::get<std::string>(arguments[index]);
}

nlohmann::json ArgumentsJson(std::span<const ActivityArgument> arguments) {
  nlohmann::json list = nlohmann::json::array();
  for (const ActivityArgument& argument : arguments) {
    if (const auto* text = std::get_if<std::string>(&argument)) {
      list.push_back(*text);
    } else {
      list.push_back(std::get<std::int32_t>(argument));
    }
  }
  return list;
}

// A name outside the three choices is reported and then treated as "auto", so a misspelt setting
// does not stop the client.
DesktopActivity::ClipboardKind ClipboardKindFrom(const std::string& name) {
  if (name == "memory") return DesktopActivity::ClipboardKind::Memory;
  if (name == "system") return DesktopActivity::ClipboardKind::System;
  if (name != "auto")
    engine::LogWarning("Setting activity.clipboard: \"" + name +
                       "\" is not auto, memory or system");
  return DesktopActivity::ClipboardKind::Automatic;
}

}  // namespace

DesktopActivity::Config DesktopActivity::Config::FromSettings() {
  Config config;
  config.oaid = HostBridge::SettingString("activity.oaid", "");
  config.operatorName = HostBridge::SettingString("activity.operator", "");
  config.permissionResult = HostBridge::SettingInt("activity.permissionResult", kPermissionGranted);
  config.linkOpener = HostBridge::SettingString("activity.linkOpener", "xdg-open");
  config.scenarioPath = HostBridge::SettingString("activity.scenario", "");
  if (!config.scenarioPath.empty() && std::filesystem::path(config.scenarioPath).is_relative()) {
    // A scenario shipped with a development package sits beside its settings.
    config.scenarioPath =
        (std::filesystem::path(HostBridge::AppDataPath()) / config.scenarioPath).string();
  }
  config.controlSocket = HostBridge::SettingBool("activity.controlSocket", false);
  config.controlSocketPath = HostBridge::SettingString("activity.controlSocketPath", "");
  config.clipboard = ClipboardKindFrom(HostBridge::SettingString("activity.clipboard", "auto"));
  return config;
}

// world_ is looked up once, here, and may be null. links_ reads config_ because the parameter has
// already been moved from; that relies on config_ being declared before links_ in the class.
DesktopActivity::DesktopActivity(Config config)
    : config_(std::move(config)),
      world_(engine::World::CurrentOrNull()),
      links_(config_.linkOpener) {
  DefineMethods();
  if (!config_.scenarioPath.empty()) scenario_ = ActivityScenario::Load(config_.scenarioPath);
}

// The hook's lambda holds this, so it has to leave the frame loop before the object is gone.
DesktopActivity::~DesktopActivity() {
  if (pollHook_ && world_) world_->loop().RemoveHook(*pollHook_);
}

// Methods are keyed by name alone, so there are no overloads: emplace keeps the first entry and
// drops a second definition of the same name.
void DesktopActivity::Define(std::string name, std::vector<bool> stringArguments,
                             ActivityResultKind result, Handler run) {
  methods_.emplace(std::move(name), Method{std::move(stringArguments), result, std::move(run)});
}

void DesktopActivity::DefineVendorCall(std::string name, std::vector<bool> stringArguments) {
  // Copied before name is moved into Define; the handler needs its own copy to look up the answer
  // at each call.
  const std::string method = name;
  Define(std::move(name), std::move(stringArguments), ActivityResultKind::Void,
         [this, method](std::span<const ActivityArgument> arguments) {
           Answer(method, arguments);
           return Result{};
         });
}

// The lists must agree with what callers pass, in order and type. StartPay's {S, S, I, S}, for
// example, matches the address, recharge ID, type and player ID sent by HWHelper::Pay. Changing
// one side alone makes Invoke throw.
void DesktopActivity::DefineMethods() {
  using K = ActivityResultKind;
  Define("GetOAID", {}, K::String, [this](auto) { return Result{config_.oaid, 0}; });
  Define("GetOperators", {}, K::String, [this](auto) { return Result{config_.operatorName, 0}; });
  Define("RequestPermission", {S, S, I}, K::Int,
         [this](std::span<const ActivityArgument> arguments) {
           Answer("RequestPermission", arguments);  // a scenario may still send a permission result
           return Result{"", config_.permissionResult};
         });
  Define("CopyTextToClipboard", {S}, K::Void, [this](std::span<const ActivityArgument> arguments) {
    clipboard().SetText(Text(arguments, 0));
    return Result{};
  });
  Define("GetTextFromClipboard", {}, K::String, [this](auto) {
    return Result{clipboard().GetText(), 0};
  });
  for (const char* name : {"LoadInnerApp", "LoadWebApp"}) {
    Define(name, {S}, K::Void, [this](std::span<const ActivityArgument> arguments) {
      links_.Open(Text(arguments, 0));
      return Result{};
    });
  }
  DefineVendorCall("WXLogin", {});
  DefineVendorCall("SendWebUrlToWX", {S, S, S, S, I});
  DefineVendorCall("WxPay", {S, S, S, S, S, S});
  DefineVendorCall("AilPay", {S});
  DefineVendorCall("LoginHW", {S});
  DefineVendorCall("StartPay", {S, S, I, S});
  DefineVendorCall("OwnedPurchases", {S});
  DefineVendorCall("AddictionPreventionVerification_1", {});
  DefineVendorCall("AddictionPreventionVerification_2", {});
  DefineVendorCall("AddictionPreventionVerification_3", {});
}

HostActivity::Result DesktopActivity::Invoke(std::string_view method,
                                             std::span<const ActivityArgument> arguments,
                                             ActivityResultKind kind) {
  auto it = methods_.find(method);
  // The sizes are compared before the loop, so the index stays inside both lists. Calling LoginHW
  // with a single int, for example, compares true (String) with false and throws, naming the call
  // as LoginHW(I)V.
  bool fits = it != methods_.end() && it->second.result == kind &&
              it->second.stringArguments.size() == arguments.size();
  for (std::size_t i = 0; fits && i < arguments.size(); ++i) {
    fits = it->second.stringArguments[i] == std::holds_alternative<std::string>(arguments[i]);
  }
  if (!fits) {
    throw ActivityCallError("No method " + std::string(method) + Signature(arguments, kind) +
                            " in class " + kClassName);
  }
  // Only calls that fit are recorded, and before the handler runs, so a handler that throws still
  // leaves its call in the list.
  Record(method, arguments);
  return it->second.run(arguments);
}

void DesktopActivity::Start() {
  if (started_) return;
  started_ = true;
  if (config_.controlSocket) {
    std::string path = config_.controlSocketPath;
    // Without a configured path the socket goes in the persistent data folder, or in the working
    // directory as ./activity-control.sock when that folder is empty.
    if (path.empty()) {
      const std::string folder = HostBridge::PersistentDataPath();
      path =
          (std::filesystem::path(folder.empty() ? "." : folder) / "activity-control.sock").string();
    }
    control_ = std::make_unique<ActivityControlSocket>(
        path, ActivityControlSocket::Handlers{
                  [this](const ActivityMessage& message) { Post(message); },
                  [this](const std::string& method, ActivityScenario::Answer answer) {
                    QueueAnswer(method, std::move(answer));
                  }});
  }
  // Without a World there is no hook, so the control socket and the opened links are served only
  // when someone calls Poll directly.
  if (world_) {
    pollHook_ = world_->loop().AddHook(engine::FramePhase::FrameStart, "DesktopActivity",
                                       [this] { Poll(); });
  }
  for (const ActivityMessage& message : scenario_.StartMessages()) Post(message);
}

void DesktopActivity::Poll() {
  if (control_) control_->Poll();
  links_.Reap();
}

// An unknown method name is only warned about; the answer is queued all the same. Answers for one
// method are used in the order they were queued, one per call.
void DesktopActivity::QueueAnswer(const std::string& method, ActivityScenario::Answer answer) {
  if (methods_.find(method) == methods_.end()) {
    engine::LogWarning("Desktop activity: an answer for \"" + method +
                       "\", which the activity does not have");
  }
  queued_[method].push_back(std::move(answer));
}

// The choice is made again on each use because SdlClipboard::Available() can change under
// Automatic. If a memory clipboard is held and the system one becomes available, system is true
// and haveSystem false, so it is replaced. Text in the old memory clipboard is not carried over.
Clipboard& DesktopActivity::clipboard() {
  const bool system = config_.clipboard == ClipboardKind::System ||
                      (config_.clipboard == ClipboardKind::Automatic && SdlClipboard::Available());
  const bool haveSystem = clipboard_ && dynamic_cast<SdlClipboard*>(clipboard_.get());
  if (!clipboard_ || system != haveSystem) {
    if (system) {
      clipboard_ = std::make_unique<SdlClipboard>();
    } else {
      clipboard_ = std::make_unique<MemoryClipboard>();
    }
  }
  return *clipboard_;
}

// A queued answer wins over the scenario and is used up by this call, even if it holds no
// messages. The scenario is not asked then, so its own next answer stays for a later call.
void DesktopActivity::Answer(std::string_view method, std::span<const ActivityArgument> arguments) {
  ActivityScenario::Answer answer;
  if (auto queued = queued_.find(method); queued != queued_.end() && !queued->second.empty()) {
    answer = std::move(queued->second.front());
    queued->second.erase(queued->second.begin());
  } else if (scenario_.Answers(method)) {
    answer = scenario_.NextAnswer(method, arguments);
  } else {
    // RequestPermission returns its result directly, so having no messages for it is normal and
    // earns no warning.
    if (method != "RequestPermission") {
      engine::LogWarning("Desktop activity: no scenario answer for " + std::string(method));
    }
    return;
  }
  for (const ActivityMessage& message : answer) Post(message);
}

void DesktopActivity::Post(const ActivityMessage& message) {
  if (!world_) {
    engine::LogError("Desktop activity: no engine World to deliver \"" + message.method + "\" to");
    return;
  }
  world_->PostMessage(message.object, message.method, message.text);
}

// Keeps the latest 256 calls: the 257th is appended first and then the oldest is erased.
void DesktopActivity::Record(std::string_view method, std::span<const ActivityArgument> arguments) {
  calls_.push_back({std::string(method), {arguments.begin(), arguments.end()}});
  if (calls_.size() > 256) calls_.erase(calls_.begin());
  // The JSON is built only when a client is listening. dump writes it on one line and escapes line
  // breaks inside strings, so the final newline marks the end of one event; the replace handler
  // keeps invalid UTF-8 from throwing.
  if (control_ && control_->clientCount() > 0) {
    const nlohmann::json event = {{"call", method}, {"args", ArgumentsJson(arguments)}};
    control_->Broadcast(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                        "\n");
  }
}

}  // namespace quill::platform
