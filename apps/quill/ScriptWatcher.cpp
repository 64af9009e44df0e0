/*
 * Turns file events on the script folders into either a call to the game's own handler or a
 * restart of the Lua state. The constructor registers the folder trees and a FrameStart hook, and
 * later work runs inside that hook: it drains the event queue, offers the changed modules to the
 * game and, if they are not taken, calls Restart. A restart spans frames, so restarting_, reopen_
 * and restartBegan_ carry its state from Restart to ReopenWindows at the next hook call.
 */
#include "ScriptWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"
#include "host/LuaManager.h"
#include "lua/Ref.h"
#include "startup/GameMgr.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill::app {

namespace fs = std::filesystem;

namespace {
// IN_CLOSE_WRITE fires once the writer has closed the file, so half-written scripts are not
// reported; IN_MOVED_TO catches a file written elsewhere and renamed into place. IN_CREATE matters
// for new folders only.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF;
}

ScriptWatcher::ScriptWatcher(engine::World& world) : world_(world) {
  // Non-blocking, because TakeChanges reads until the queue is empty and would otherwise stall the
  // frame.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    engine::LogError(std::string("Live reload: inotify cannot start: ") + std::strerror(errno));
    return;
  }
  for (const std::string& root : {host::LuaConst::luaResDir(), host::AppPaths::BuiltinScriptsPath(),
                                  host::AppPaths::DataPath() + "lua"}) {
    const std::string normal = fs::path(root).lexically_normal().string();
    std::error_code ec;
    // A root that does not exist now is skipped, and is not picked up if it is made later.
    if (fs::is_directory(normal, ec)) WatchTree(normal, normal);
  }
  std::string roots;
  // WatchTree got the same string twice for a root, so equal pairs are the roots and the folders
  // below them differ.
  for (const auto& [wd, where] : folders_)
    if (where.first == where.second) roots += (roots.empty() ? "" : ", ") + where.first;
  engine::LogInfo("Live reload: watching " + (roots.empty() ? std::string("no folder") : roots));
  hook_ = world.loop().AddHook(engine::FramePhase::FrameStart, "ScriptWatcher",
                               [this] { FrameStart(); });
}

ScriptWatcher::~ScriptWatcher() {
  // The hook captures this, so it must go before the object does; 0 means the constructor returned
  // before adding it.
  if (hook_) world_.loop().RemoveHook(hook_);
  if (fd_ >= 0) close(fd_);
}

namespace {
// With root "/app/Lua/", "/app/Lua/UI/UIHello.lua" becomes "UI/UIHello"; only the last extension
// is dropped.
std::string ModuleName(const fs::path& path, const std::string& root) {
  fs::path module = path.lexically_relative(root);
  module.replace_extension();
  return module.generic_string();
}
}  // namespace

void ScriptWatcher::WatchTree(const std::string& root, const std::string& folder,
                              std::set<std::string>* found) {
  // The watch starts before the listing, so a script written in between is still seen; one seen
  // both ways merges in the set.
  const int wd = inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
  if (wd < 0) {
    engine::LogWarning("Live reload: cannot watch " + folder + ": " + std::strerror(errno));
    return;
  }
  folders_[wd] = {root, folder};
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Linked folders are not entered, which keeps a link to a parent from recursing without end.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      WatchTree(root, it->path().string(), found);
    else if (found && it->path().extension() == ".lua")
      found->insert(ModuleName(it->path(), root));
  }
}

std::set<std::string> ScriptWatcher::TakeChanges() {
  std::set<std::string> modules;
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // Events vary in length: a fixed header, then len bytes of padded name. Stepping on before
      // the checks lets continue reach the next event.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      auto folder = folders_.find(event->wd);
      // A length of 0 means the event concerns the watched folder itself and names no file.
      if (folder == folders_.end() || event->len == 0) continue;
      const fs::path path = fs::path(folder->second.second) / event->name;
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        WatchTree(folder->second.first, path.string(), &modules);
        continue;
      }
      if (!(event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) || path.extension() != ".lua") continue;
      modules.insert(ModuleName(path, folder->second.first));
    }
  }
  return modules;
}

void ScriptWatcher::FrameStart() {
  // Reopening comes first, since a new change below could call Restart, which clears reopen_.
  if (restarting_) ReopenWindows();
  const std::set<std::string> modules = TakeChanges();
  if (modules.empty()) return;
  std::string names;
  for (const std::string& m : modules) names += (names.empty() ? "" : ", ") + m;
  engine::LogInfo("Live reload: changed " + names);
  if (GameTakesChange(modules)) {
    engine::LogInfo("Live reload: the game took the change (OnScriptsChanged)");
    return;
  }
  Restart();
}

// The game table's OnScriptsChanged(modules), when it has one; true when it says it took
// the change.
bool ScriptWatcher::GameTakesChange(const std::set<std::string>& modules) {
  startup::GameMgr* game = startup::GameMgr::InstanceIfExists();
  if (!game || !game->GameLuaMgr().Valid()) return false;
  lua::Function handler = game->GameLuaMgr().GetFunction("OnScriptsChanged");
  if (!handler.Valid()) return false;
  lua_State* L = handler.State();
  const int top = lua_gettop(L);
  handler.Push(L);
  lua_createtable(L, static_cast<int>(modules.size()), 0);
  int i = 0;
  for (const std::string& m : modules) {
    lua_pushlstring(L, m.data(), m.size());
    lua_rawseti(L, -2, ++i);
  }
  bool taken = false;
  try {
    lua::ProtectedCall(L, 1, 1);
    // Nil, false or no return value counts as not taken, and so does an error, so each leads to a
    // restart.
    taken = lua_toboolean(L, -1) != 0;
  } catch (const std::exception& e) {
    engine::LogError(std::string("LGameMgr.OnScriptsChanged: ") + e.what());
    if (host::LuaManager* manager = host::LuaManager::InstanceIfExists())
      manager->ScriptErrorReachedHost();
  }
  lua_settop(L, top);
  return taken;
}

void ScriptWatcher::Restart() {
  startup::GameMgr* game = startup::GameMgr::InstanceIfExists();
  if (!game) return;
  restartBegan_ = std::chrono::steady_clock::now();
  reopen_.clear();
  if (ui::WindowMgr* windows = ui::WindowMgr::InstanceIfMade()) {
    // Paths are gathered before the windows close, in ascending GUID order; numbers without a
    // window are passed over.
    for (std::int64_t guid = 1; guid <= windows->lastGUID(); ++guid)
      if (ui::UIWindowBehaviour* w = windows->GetUIByGUID(guid)) reopen_.push_back(w->UIPath);
    // Their scripts belong to the state about to go; every layer.
    for (std::int32_t layer = 0; layer < 6; ++layer) windows->CloseByType(layer);
  }
  restarting_ = true;
  // The reset itself comes at the end of this frame, as after a hot update.
  game->StartGame(true);
}

void ScriptWatcher::ReopenWindows() {
  restarting_ = false;
  int opened = 0;
  if (ui::WindowMgr* windows = ui::WindowMgr::InstanceIfMade()) {
    for (const std::string& path : reopen_) {
      if (windows->GetUIByPath(path)) continue;  // the game's Start opened it again
      // Caught per window, so one that fails does not keep the rest closed.
      try {
        windows->CreateUIByPath(path);
        ++opened;
      } catch (const std::exception& e) {
        engine::LogError("Live reload: " + path + " did not open again: " + e.what());
      }
    }
  }
  const auto took = std::chrono::steady_clock::now() - restartBegan_;
  engine::LogInfo(
      "Live reload: Lua state restarted, " + std::to_string(reopen_.size()) +
      " window(s) open again (" + std::to_string(opened) + " re-opened by the host) in " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms");
  reopen_.clear();
}

}  // namespace quill::app
