#pragma once
// Application facts. The runner fills the paths; the frame loop reads targetFrameRate.

#include <string>

namespace quill::engine {

struct Application {
  // Frames per second the RealClock holds; <= 0 runs as fast as possible.
  int targetFrameRate = -1;
  bool isFocused = true;
  bool isPaused = false;
  std::string version;
  // The installed package's own data folder (read-only).
  std::string dataPath;
  // The per-user writable folder that survives updates.
  std::string persistentDataPath;
  // The package's streaming-assets folder (read-only).
  std::string streamingAssetsPath;
  std::string temporaryCachePath;
};

}  // namespace quill::engine
