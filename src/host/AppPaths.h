#pragma once
// The folders of the running client, as the runner set them on the World's application
// facts: the installed package (read-only) and the per-user persistent data folder.

#include <string>

namespace quill::host {

struct AppPaths {
  // The installed app package.
  static std::string AppDataPath();
  // The package's streaming-assets folder (holds "Res.zip").
  static std::string StreamingAssetsPath();
  // The per-user writable folder that survives updates.
  static std::string PersistentDataPath();
  // The resource data folder: PersistentDataPath() + "/Downloads/StreamingAssets/".
  static std::string DataPath();
  // Resources built into the package ("Resources"), and the scripts among them.
  static std::string BuiltinResourcesPath();
  static std::string BuiltinScriptsPath();
  // The app's version name.
  static std::string Version();
};

}  // namespace quill::host
