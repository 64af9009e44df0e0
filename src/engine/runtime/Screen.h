#pragma once
// Screen facts of the device the client runs on (a window, or nothing when headless).

namespace quill::engine {

enum class ScreenOrientation {
  Portrait,
  PortraitUpsideDown,
  LandscapeLeft,
  LandscapeRight,
  AutoRotation
};

struct SleepTimeout {
  // Values of Screen::sleepTimeout other than a number of seconds.
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

struct Screen {
  static constexpr int NeverSleep = SleepTimeout::NeverSleep;
  int width = 1280;
  int height = 720;
  float dpi = 160;
  int sleepTimeout = SleepTimeout::SystemSetting;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

}  // namespace quill::engine
