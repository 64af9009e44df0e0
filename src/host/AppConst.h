#pragma once
// Application constants of Quillwork, the framework the client host grew from. Most are
// kept for scripts and tools that know them; the host reads GameFrameRate, LuaBundleMode,
// ExtName and AssetDir.

#include <string>

namespace quill::host {

struct AppConst {
  static constexpr bool DebugMode = false;
  static constexpr bool ExampleMode = true;
  static constexpr bool UpdateMode = false;
  static constexpr bool LuaByteMode = true;
  static constexpr bool LuaBundleMode = false;  // scripts are plain files, never bundled
  static constexpr int TimerInterval = 1;
  static constexpr int GameFrameRate = 30;
  static constexpr const char* AppName = "Quillwork";
  static constexpr const char* LuaTempDir = "Lua/";
  static constexpr const char* AppPrefix = "Quillwork_";
  static constexpr const char* ExtName = "";  // bundle files carry no extension
  static constexpr const char* AssetDir = "StreamingAssets";
  static constexpr const char* WebUrl = "http://localhost:6688/";

  // The app's own data folder + "/Quillwork" (a development-time check reads it).
  static std::string FrameworkRoot();

  // Run-time fields.
  static std::string UserId;
  static int SocketPort;
  static std::string SocketAddress;
};

}  // namespace quill::host
