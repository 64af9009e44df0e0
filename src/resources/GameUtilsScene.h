#pragma once
// The scene part of GameUtils: scripts open a scene by name in place of the current one,
// unload one in the background, and ask for the active scene's name. A scene is opened
// from a loaded bundle (ResourceMgr.LoadScene loads it) or from the built-in resources.

#include <string>

namespace quill::resources {

struct GameUtilsScene {
  static void LoadScene(const std::string& sceneName);
  static void UnLoadScene(const std::string& sceneName);
  static std::string GetSceneName();
};

}  // namespace quill::resources
