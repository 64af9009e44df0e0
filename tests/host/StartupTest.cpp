// The client comes up: Main.lua, the reset into the game scripts, the notifications.
#include <filesystem>

#include "HostFixture.h"
#include "base/UnpackJournal.h"
#include "engine/scene/SceneManager.h"
#include "host/AppPaths.h"
#include "host/LuaManager.h"
#include "resources/GameTimerTask.h"
#include "startup/GameMgr.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

// Installed by the tests as Global/LGameMgr.lua. Start prints the global marker, so "marker nil"
// in the log shows that the module runs in a state without the globals of the script that asked
// for the reset. G is created anew each time the module runs.
const char* kGameModule = R"(
  local G = {}
  function G.Start() Debug.Log("game start, marker " .. tostring(marker)) end
  function G.OnNativeMsgGet(id, msg) Debug.Log("native " .. id .. "=" .. msg) end
  function G.OnApplicationFocus(focus) Debug.Log("focus " .. tostring(focus)) end
  G.OnUIOpen = 42  -- not a function: skipped
  return G
)";

class StartupTest : public HostFixture {};

TEST_F(StartupTest, MainRunsBeforeTheFirstFrameAndStartGameResetsAtTheEndOfThatFrame) {
  WriteBuiltinScript("Main.lua", R"(
    function Main()
      Debug.Log("main ran")
      UpdateBeat:Add(function()
        if Time.frameCount == 2 then
          marker = "old state"
          GameMgr.Instance:StartGame(true)
          Debug.Log("start requested")
        end
      end)
      LateUpdateBeat:Add(function()
        if Time.frameCount == 2 then Debug.Log("old state late update") end
      end)
    end
  )");
  WriteBuiltinScript("Global/LGameMgr.lua", kGameModule);
  startup::GameMgr::Instance();
  // The request waits for frame 2, so after this step Main has run but nothing has asked for the
  // game yet.
  Step(1);
  EXPECT_TRUE(Logged(LogLevel::Info, "main ran"));
  EXPECT_FALSE(Logged(LogLevel::Info, "game start"));
  Step(1);
  // The old state finished its frame, then the new state started without the old globals.
  ASSERT_GE(LineOf("game start, marker nil"), 0) << log->Text();
  // The positions in the log give the order: the request, the late update of the same old state,
  // then the new state's start. A reset done inside StartGame(true) itself would put the game's
  // line ahead of "start requested".
  EXPECT_LT(LineOf("start requested"), LineOf("old state late update"));
  EXPECT_LT(LineOf("old state late update"), LineOf("game start, marker nil"));
  Step(1);
  EXPECT_FALSE(log->Contains(LogLevel::Error, "")) << log->Text();
}

TEST_F(StartupTest, UnpackRecordsOfThisBootSettleAtStartAndAtQuit) {
  namespace fs = std::filesystem;
  WriteBuiltinScript("Main.lua", "function Main() end");
  WriteDataFile("lua/a.lua", "x");
  // The paths below are made by plain concatenation, so DataPath has to end with a separator.
  const std::string data = host::AppPaths::DataPath();
  base::UnpackJournal journal(data + base::UnpackJournal::kFolderName, data);
  const std::vector<base::UnpackJournal::PlannedFile> files = {{data + "lua/a.lua", 1, 0}};
  // A record a minute old (an earlier run of this boot that quit before settling), named by
  // its time as records are.
  const fs::path written = journal.Begin("earlier run", files);
  const std::string name = written.filename().string();
  const auto minuteAgo = std::chrono::duration_cast<std::chrono::microseconds>(
      (std::chrono::system_clock::now() - std::chrono::minutes(1)).time_since_epoch());
  // Only the number before the first '-' is replaced and the rest of the name is kept. A record
  // named 1700000000000000-x would become 1699999940000000-x, which is 60,000,000 microseconds, or
  // one minute, earlier.
  const fs::path old =
      written.parent_path() / (std::to_string(minuteAgo.count()) + name.substr(name.find('-')));
  fs::rename(written, old);
  const fs::path fresh = journal.Begin("this run", files);
  // Both checks come before any step: the old record must be settled by the time Instance returns,
  // while the fresh one is left for the quit.
  startup::GameMgr::Instance();
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(fresh));  // too young for a start to wait on
  Step(1);
  world->DispatchApplicationQuit();
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(StartupTest, NotificationsReachOnlyAStartedGameTable) {
  WriteBuiltinScript("Main.lua", "function Main() end");
  WriteBuiltinScript("Global/LGameMgr.lua", kGameModule);
  startup::GameMgr* game = startup::GameMgr::Instance();
  Step(1);
  // Main has run but StartGame has not, so there is no game table to take either notification and
  // neither may leave a line in the log.
  game->OnNativeMsgGet("Early", "dropped");
  world->SetFocus(false);
  EXPECT_FALSE(Logged(LogLevel::Info, "native Early"));
  EXPECT_FALSE(Logged(LogLevel::Info, "focus"));

  // With false the module runs inside the call: its line is checked with no step in between. With
  // true, as in the first test, it waits for the end of the frame.
  game->StartGame(false);
  EXPECT_TRUE(Logged(LogLevel::Info, "game start"));
  game->OnNativeMsgGet("SetIntentParam", "room=7");
  game->OnUIOpen(nullptr);  // a number under OnUIOpen: nothing happens
  world->SetFocus(true);
  EXPECT_TRUE(Logged(LogLevel::Info, "native SetIntentParam=room=7"));
  EXPECT_TRUE(Logged(LogLevel::Info, "focus true"));

  // A second start in the same state runs the module again and replaces the table.
  lua::Table first = game->GameLuaMgr();
  // The handle to the first table was taken before this call because GameLuaMgr returns the newer
  // one afterwards. Two different tables show that the module really ran again instead of being
  // handed out from a cache.
  game->StartGame(false);
  EXPECT_FALSE(first == game->GameLuaMgr());
  EXPECT_EQ(log->Count(LogLevel::Info, "game start"), 2u);
}

TEST_F(StartupTest, BrokenStartupScriptsAreLoggedAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    const char* main;  // null: no Main.lua at all
    const char* expected;
  };
  // Each expected text is only a part of the logged error. For the syntax error it is the script's
  // name and line, which Lua puts in front of a compile message.
  const Case cases[] = {
      {"missing", nullptr, "Main.lua"},
      {"raises", "error('boom at start')", "boom at start"},
      {"no Main", "local x = 1", "no global function Main"},
      {"syntax", "function Main( end", "Main.lua:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the case with a null script could find a Main.lua that is already there.
    // Removing a file that does not exist is no error, it just returns false.
    std::filesystem::remove(appDir / "Resources" / "Lua" / "Main.lua");
    if (c.main) WriteBuiltinScript("Main.lua", c.main);
    engine::World& w = *world;
    // An error left by the previous case must not satisfy the check of this one.
    log->Clear();
    startup::GameMgr::Instance();
    Step(3);
    EXPECT_TRUE(log->Contains(LogLevel::Error, c.expected)) << log->Text();
    // The same world serves every case, so the frame count runs on from one to the next and can
    // only be checked from below.
    EXPECT_GE(w.time().frameCount, 3);
    // Start from a clean scene for the next case.
    for (engine::GameObject* root : w.scene().GetRootGameObjects()) engine::DestroyImmediate(root);
  }
}

TEST_F(StartupTest, ResetsAskedForInOneFrameAreOneReset) {
  WriteBuiltinScript("Main.lua", R"(
    function Main()
      UpdateBeat:Add(function()
        GameMgr.Instance:StartGame(true)
        GameMgr.Instance:StartGame(true)
      end)
    end
  )");
  // The game asks for a reset again from its own start: that one is for the next frame.
  WriteBuiltinScript("Global/LGameMgr.lua", R"(
    return { Start = function()
      Debug.Log("game start")
      GameMgr.Instance:StartGame(true)
      GameMgr.Instance:StartGame(true)
    end }
  )");
  startup::GameMgr::Instance();
  Step(2);  // the frame looper joins in the first frame and fires from the second
  // Frame 1 asks for nothing. In frame 2 the two requests end in one reset, so Start has run once;
  // the requests it makes itself stay open for frame 3.
  EXPECT_EQ(log->Count(LogLevel::Info, "game start"), 1u) << log->Text();
  Step(3);
  // Frames 3, 4 and 5 each carry out one reset for the two requests made by the Start before: 1 +
  // 3 = 4. Counting each request separately would give more, and serving a request made during a
  // reset at once would never end.
  EXPECT_EQ(log->Count(LogLevel::Info, "game start"), 4u) << log->Text();
  EXPECT_FALSE(log->Contains(LogLevel::Error, "")) << log->Text();
}

TEST_F(StartupTest, TheFolderOfEachEntryScriptIsLogged) {
  WriteBuiltinScript("Main.lua", "function Main() GameMgr.Instance:StartGame(false) end");
  WriteBuiltinScript("Global/LGameMgr.lua", kGameModule);
  startup::GameMgr::Instance();
  // Main calls StartGame(false), so this one step loads both entry scripts.
  Step(1);
  const std::string builtin = (appDir / "Resources" / "Lua").string();
  EXPECT_TRUE(Logged(LogLevel::Info, "Main.lua loaded from " + builtin)) << log->Text();
  EXPECT_TRUE(Logged(LogLevel::Info, "Global/LGameMgr.lua loaded from " + builtin)) << log->Text();
  // A copy left in the data folder's script folder takes precedence: the log says so.
  for (engine::GameObject* root : world->scene().GetRootGameObjects())
    engine::DestroyImmediate(root);
  WriteDataFile("Lua/Main.lua", "function Main() end");
  log->Clear();
  // With the earlier root objects destroyed, this builds the start-up object again and Main.lua is
  // looked up afresh, now with the data folder's copy in place.
  startup::GameMgr::Instance();
  Step(1);
  const std::string data = dataDir.string() + "/Downloads/StreamingAssets/Lua";
  EXPECT_TRUE(Logged(LogLevel::Info, "Main.lua loaded from " + data)) << log->Text();
}

TEST_F(StartupTest, AScriptFolderThatCannotBeReadIsAWarning) {
  WriteBuiltinScript("Main.lua", "function Main() end");
  // A plain file under the folder's name makes reading the folder fail in a way that differs from
  // the folder being absent, and only this failure deserves a warning.
  WriteDataFile("Lua", "a file where the script folder should be");
  startup::GameMgr::Instance();
  Step(1);
  EXPECT_TRUE(Logged(LogLevel::Warning, "Downloads/StreamingAssets/Lua cannot be read"))
      << log->Text();
  EXPECT_EQ(log->Count(LogLevel::Warning, "cannot be read"), 1u) << log->Text();  // lua/ is absent
}

TEST_F(StartupTest, DeviceIdsHaveTheirDefaultsAndTheLaterSetterWins) {
  startup::GameMgr* game = startup::GameMgr::Instance();
  EXPECT_EQ(game->OnGetImei(), "EEEEEEEEE");
  EXPECT_EQ(game->GetUUID(), "");
  // Despite their names these two calls store the value that OnGetImei returns: imei-1 goes in
  // first and oaid-2 replaces it.
  game->GetIMEI("imei-1");
  game->GetAndroidOAID("oaid-2");
  EXPECT_EQ(game->OnGetImei(), "oaid-2");
  game->SetUUID("u");
  EXPECT_EQ(game->GetUUID(), "u");
}

TEST_F(StartupTest, TheStartUpObjectCarriesTheTimerServiceAndSurvivesSceneChanges) {
  WriteBuiltinScript("Main.lua", "function Main() end");
  startup::GameMgr* mgr = startup::GameMgr::Instance();
  EXPECT_EQ(resources::GameTimerTask::TimerTask(),
            mgr->gameObject()->GetComponent<resources::GameTimerTask>());
  // The comparison above would also hold if both sides were null, so the service has to be shown
  // to exist.
  ASSERT_NE(resources::GameTimerTask::TimerTask(), nullptr);
  auto& scenes = engine::SceneManager::Instance();
  EXPECT_TRUE(scenes.SurvivesSceneChange(*mgr->gameObject()));
  EXPECT_TRUE(scenes.SurvivesSceneChange(*host::LuaManager::Instance()->gameObject()));
}

TEST_F(StartupTest, QuitDisposesTheLuaState) {
  WriteBuiltinScript("Main.lua", "function Main() end");
  startup::GameMgr::Instance();
  Step(1);
  // The state must exist before the quit, otherwise the null at the end would prove nothing.
  ASSERT_NE(host::LuaManager::Instance()->GetLuaState(), nullptr);
  // This only asks for the quit; the loop has to run for it to take effect. The manager can still
  // be reached afterwards, but holds no state.
  world->RequestQuit();
  world->loop().Run(5);
  EXPECT_EQ(host::LuaManager::Instance()->GetLuaState(), nullptr);
}

}  // namespace
}  // namespace quill::testing
