#pragma once
// Live reload (`quill run --watch`): inotify tells of every script written in the script
// folders (the data folder's "Lua/" and "lua/", the package's "Resources/Lua/"). At the
// start of the next frame the game table's OnScriptsChanged(modules) may take the change
// itself (it returns true); otherwise the open windows close, the Lua state restarts as
// after a hot update (GameMgr.StartGame(true), at the end of that frame), and at the start
// of the frame after, the windows that were open open again.

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/frame/FrameLoop.h"

namespace quill::engine {
class World;
}

namespace quill::app {

class ScriptWatcher {
 public:
  explicit ScriptWatcher(engine::World& world);
  ~ScriptWatcher();
  ScriptWatcher(const ScriptWatcher&) = delete;
  ScriptWatcher& operator=(const ScriptWatcher&) = delete;

  bool watching() const { return fd_ >= 0; }

 private:
  // Watches `folder` and the folders below it; with `found`, the scripts already in them
  // (a folder made while the client runs fills before its watch begins) count as changed.
  void WatchTree(const std::string& root, const std::string& folder,
                 std::set<std::string>* found = nullptr);
  // The modules ("UI/UIHello") written since the last frame.
  std::set<std::string> TakeChanges();
  void FrameStart();
  bool GameTakesChange(const std::set<std::string>& modules);
  void Restart();
  void ReopenWindows();

  engine::World& world_;
  int fd_ = -1;
  std::map<int, std::pair<std::string, std::string>> folders_;  // watch: root, folder
  std::vector<std::string> reopen_;
  bool restarting_ = false;
  std::chrono::steady_clock::time_point restartBegan_;
  engine::FrameLoop::HookId hook_ = 0;
};

}  // namespace quill::app
