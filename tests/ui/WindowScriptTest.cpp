// Windows bound to scripts: binding, lifecycle calls, click handlers through real clicks.
#include "UiHost.h"
#include "engine/scene/Transform.h"
#include "host/LuaManager.h"
#include "lua/Convert.h"
#include "ui/UButton.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

// A window module that notes its calls in the global list Calls.
const char* kRecordingModule = R"(
  Calls = Calls or {}
  local M = {}
  function M.New() return setmetatable({}, {__index = M}) end
  function M:Awake(win, go, views)
    self.win = win
    Calls[#Calls + 1] = "Awake guid=" .. win.GUID .. " views=" .. tostring(views.kind)
  end
  function M:OnEnable() Calls[#Calls + 1] = "OnEnable" end
  function M:Start() Calls[#Calls + 1] = "Start guid=" .. self.win.GUID end
  function M:OnDisable() Calls[#Calls + 1] = "OnDisable" end
  function M:OnDestroy() Calls[#Calls + 1] = "OnDestroy" end
  return M
)";

class WindowScriptTest : public UiHost {
 protected:
  // The fallback to an empty table yields "" when no recording module has run, instead of a Lua
  // error from concat.
  std::string Calls() { return Lua("return table.concat(Calls or {}, ', ')"); }
};

// Awake runs while the window is being created, before its GUID is assigned, and so sees 0. Start
// comes later and sees 1. A script that needs the GUID must read it from win after Awake, not
// store it there.
TEST_F(WindowScriptTest, LifecycleReachesTheScriptInOrderWithGuidAfterAwake) {
  WriteScript("UI/Lobby", kRecordingModule);
  WriteWindow("Lobby", 1, "Lobby");
  ui::UIWindowBehaviour* w = ui::WindowMgr::Instance().CreateUIByName("Lobby");
  // A name without a slash gets the UI/ prefix.
  EXPECT_EQ(w->LuaName, "UI/Lobby");
  Step();
  // Hidden before it is closed, the window has already had its OnDisable, and closing must not
  // send a second one.
  w->gameObject()->SetActive(false);
  w->DoClose();
  Step();
  EXPECT_EQ(Calls(), "Awake guid=0 views=views, OnEnable, Start guid=1, OnDisable, OnDestroy");
}

// A module without New serves as the window's table itself, so both Shared windows use one table
// and their state mixes. A module with New gives each window a table of its own.
TEST_F(WindowScriptTest, ModulesWithAndWithoutNewAndNamesWithAPath) {
  WriteScript("UI/Shared", "return { count = 0, Awake = function(t) t.count = t.count + 1 end }");
  WriteScript("Other/Own", kRecordingModule);
  WriteWindow("Shared", 1, "Shared");
  WriteWindow("Own", 1, "Other/Own");
  auto& windows = ui::WindowMgr::Instance();
  ui::UIWindowBehaviour* a = windows.CreateUIByName("Shared", false);
  ui::UIWindowBehaviour* b = windows.CreateUIByName("Shared", false);
  EXPECT_TRUE(
      Logged(LogLevel::Warning, "UI Lua not has new() function, will use the default table"));
  EXPECT_TRUE(a->UITable == b->UITable);
  // require returns the cached module table, the same one the windows use. The count of 2 shows
  // that Awake ran once for each window on that shared table.
  EXPECT_EQ(Lua("return require('UI/Shared').count"), "2");
  ui::UIWindowBehaviour* c = windows.CreateUIByName("Own", false);
  ui::UIWindowBehaviour* d = windows.CreateUIByName("Own", false);
  // The name already contains a path and is kept as it is, without the UI/ prefix.
  EXPECT_EQ(c->LuaName, "Other/Own");
  EXPECT_FALSE(c->UITable == d->UITable);
}

// Two different failures: in one the table exists and its Awake raises, in the other New returns
// nil and there is no table to bind. Either way the window is created and counted as open.
TEST_F(WindowScriptTest, BadModulesAreLoggedWithTheirPlaceAndTheWindowLivesOn) {
  WriteScript("UI/Raises", "local M = {} function M:Awake() error('broken awake') end return M");
  WriteScript("UI/NoTable", "local M = {} function M.New() return nil end return M");
  WriteWindow("Raises", 1, "Raises");
  WriteWindow("NoTable", 1, "NoTable");
  auto& windows = ui::WindowMgr::Instance();
  ui::UIWindowBehaviour* raises = windows.CreateUIByName("Raises");
  ASSERT_NE(raises, nullptr);
  EXPECT_TRUE(Logged(LogLevel::Error, "UI/Raises.lua:1: broken awake")) << log->Text();
  ui::UIWindowBehaviour* none = windows.CreateUIByName("NoTable");
  EXPECT_TRUE(Logged(LogLevel::Error, "UI Lua must return uiTable"));
  EXPECT_FALSE(none->UITable.Valid());
  EXPECT_EQ(windows.openCount(), 2u);
}

TEST_F(WindowScriptTest, AClickHandlerThatRemovesItselfLetsTheNextOneRun) {
  // The first handler is kept in self.first because removal needs the same function value that was
  // registered. The second is registered with self as an extra argument, which arrives before the
  // button, so M:Second can be written as a method.
  WriteScript("UI/Clicks", R"(
    Seen = {}
    local M = {}
    function M.New() return setmetatable({}, {__index = M}) end
    function M:Awake(win, go)
      local ok = go.transform:Find("Ok").gameObject
      self.first = function(btn)
        Seen[#Seen + 1] = "first " .. btn.name
        win:RemoveClickCall_L(ok, self.first)
      end
      win:AddClickCall_L(ok, self.first)
      win:AddClickCall_L(ok, M.Second, self)
    end
    function M:Second(btn) Seen[#Seen + 1] = "second" end
    return M
  )");
  WriteWindow("Clicks", 1, "Clicks");
  ui::UIWindowBehaviour* w = ui::WindowMgr::Instance().CreateUIByName("Clicks");
  // The first click runs both handlers, although the first one drops out of the list while the
  // list is being run. The second click finds only the second handler, which gives three entries
  // in total.
  ClickCentre();
  ClickCentre();
  EXPECT_EQ(Lua("return table.concat(Seen, ', ')"), "first Ok, second, second");
  engine::GameObject* ok = w->transform()->Find("Ok")->gameObject();
  EXPECT_EQ(w->ClickCallCount(ok), 1u);
}

TEST_F(WindowScriptTest, OnDestroyRunsAfterTheClickRegistrationsAreReleased) {
  // The script stores the window and the button in Awake, since OnDestroy receives neither, and
  // notes in a global how many registrations are left at that moment.
  WriteScript("UI/Gone", R"(
    local M = {}
    function M.New() return setmetatable({}, {__index = M}) end
    function M:Awake(win, go)
      self.win, self.ok = win, go.transform:Find("Ok").gameObject
      win:AddClickCall_L(self.ok, function() end)
    end
    function M:OnDestroy() Registered = self.win:ClickCallCount(self.ok) end
    return M
  )");
  WriteWindow("Gone", 1, "Gone");
  ui::UIWindowBehaviour* w = ui::WindowMgr::Instance().CreateUIByName("Gone");
  // Confirms that the registration existed, so the 0 below can only come from its release.
  EXPECT_EQ(w->ClickCallCount(w->transform()->Find("Ok")->gameObject()), 1u);
  w->DoClose();
  Step();
  // The helper returns "" for nil, so reading "0" also proves that OnDestroy ran and set the
  // global.
  EXPECT_EQ(Lua("return Registered"), "0");
}

TEST_F(WindowScriptTest, AddClickOnAnObjectWithoutAButtonWarns) {
  WriteWindow("Plain");
  ui::UIWindowBehaviour* w = ui::WindowMgr::Instance().CreateUIByName("Plain");
  // The registration takes a Lua function, so one is made by running a chunk that returns it.
  lua::Function f = host::LuaManager::Instance()
                        ->GetLuaState()
                        ->DoString("return function() end")[0]
                        .As<lua::Function>();
  // The button is on the child Ok, not on the window's root, so this call logs a warning and
  // registers nothing. The null object on the next line must be tolerated too.
  w->AddClickCall_L(w->gameObject(), f);
  w->AddClickCall_L(nullptr, f);
  EXPECT_TRUE(Logged(LogLevel::Warning, "AddClick_L: \"Plain(Clone)\" has no button component"));
  EXPECT_EQ(w->ClickCallCount(w->gameObject()), 0u);
  // A negative index is an error, while an index with no sprite behind it gives null.
  EXPECT_THROW(w->GetCacheSpriteByIndex(-1), std::out_of_range);
  EXPECT_EQ(w->GetCacheSpriteByIndex(0), nullptr);
}

// Three clicks bracket the cool-down: one 0.3 s after the first is dropped, one at 0.6 s counts.
// The last comes only 0.3 s after the dropped click, so a dropped click does not restart the wait.
TEST_F(WindowScriptTest, UButtonCoolDownAndLongPressRunOnUnscaledTime) {
  WriteTemplate("Held", R"({"name": "Held", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
      {"type": "UIWindowBehaviour"}],
    "children": [{"name": "Ok", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}},
      {"type": "Image"}, {"type": "UButton"}]}]})");
  ui::UIWindowBehaviour* w = ui::WindowMgr::Instance().CreateUIByName("Held");
  world->time().timeScale = 0;  // a paused game: the button still keeps real time
  auto* button = w->transform()->Find("Ok")->gameObject()->GetComponent<ui::UButton>();
  int clicks = 0, downs = 0, ups = 0, longs = 0;
  button->onClick().AddListener([&] { ++clicks; });
  button->SetCallback([&] { ++downs; }, [&] { ++ups; }, [&] { ++longs; });
  Step(3);
  ClickCentre();
  Step(9);  // 0.3 s at 30 frames a second
  ClickCentre();
  EXPECT_EQ(clicks, 1);
  Step(9);  // 0.6 s after the first
  ClickCentre();
  EXPECT_EQ(clicks, 2);
  // The clicks above also pressed and released the button, so the counts start again for the long
  // press.
  downs = ups = 0;
  events().PointerDown({640, 360});
  // The frames up to 1.5 s number 45, which leaves 15 of the 60 to count. The bounds of 14 and 16
  // allow for rounding in the summed frame times.
  Step(60);  // held 2 s
  int longFrames = longs;
  events().PointerUp({640, 360});
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  // Every frame after the 1.5 s mark (frames at 1.5 s and earlier do not count).
  EXPECT_GE(longFrames, 14);
  EXPECT_LE(longFrames, 16);
  // Once the pointer is up, further frames must add no long-press calls.
  Step(5);
  EXPECT_EQ(longs, longFrames);
}

}  // namespace
}  // namespace quill::testing
