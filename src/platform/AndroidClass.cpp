#include "platform/AndroidClass.h"

#include <optional>

#include "engine/runtime/World.h"
#include "platform/DesktopActivity.h"

namespace quill::platform {
namespace {

// The cached handles, owned by the World so that a new World (a test) starts afresh.
struct AndroidClassHandles {
  std::optional<std::string> javaClass;
  std::unique_ptr<HostActivity> hostActivity;
};

AndroidClassHandles& Handles() {
  return engine::World::Current().services().Get<AndroidClassHandles>();
}

}  // namespace

const std::string& AndroidClass::ActivityJavaClass() {
  AndroidClassHandles& handles = Handles();
  if (!handles.javaClass) handles.javaClass = kActivityClassName;
  return *handles.javaClass;
}

HostActivity& AndroidClass::ActivityJavaObject() {
  AndroidClassHandles& handles = Handles();
  // The activity is stored only after Start returns, so if Start throws, nothing is cached and the
  // next call tries again.
  if (!handles.hostActivity) {
    auto activity = std::make_unique<DesktopActivity>(DesktopActivity::Config::FromSettings());
    activity->Start();
    handles.hostActivity = std::move(activity);
  }
  return *handles.hostActivity;
}

// Destroys the activity held before, so references from ActivityJavaObject end here. The new one
// is not started.
void AndroidClass::InstallActivity(std::unique_ptr<HostActivity> activity) {
  Handles().hostActivity = std::move(activity);
}

}  // namespace quill::platform
