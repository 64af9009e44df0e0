#pragma once
// The way to the app's current activity. ActivityJavaObject is fetched once, from the
// platform's player, and kept for the life of the client (one engine World); on the
// desktop the player's activity is a DesktopActivity configured from the settings.

#include <memory>
#include <string>

#include "platform/HostActivity.h"

namespace quill::platform {

class AndroidClass {
 public:
  static constexpr const char* kActivityClassName = "com.kelvra.tidewell.activity.MainActivity";

  // The activity's class (made on first use, then reused).
  static const std::string& ActivityJavaClass();
  // The current activity (fetched on first use, then reused); started when fetched.
  static HostActivity& ActivityJavaObject();

  // Puts `activity` in place of the one the player would hand out (tests, other runners).
  // Takes effect for the current World.
  static void InstallActivity(std::unique_ptr<HostActivity> activity);
};

}  // namespace quill::platform
