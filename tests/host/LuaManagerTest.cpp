// The script host: native modules across rebuilds, the lookup order, CallFunction, and
// engine objects as scripts see them.
#include "HostFixture.h"
#include "engine/scene/GameObject.h"
#include "host/AppPaths.h"
#include "host/LuaConst.h"
#include "host/LuaManager.h"
#include "lua/Bind.h"
#include "util/LuaUtil.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

class LuaManagerTest : public HostFixture {
 protected:
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  template <class T>
  T Eval(const std::string& code) {
    return State().DoString(code)[0].As<T>();
  }
};

TEST_F(LuaManagerTest, ARebuiltStateHasEveryNativeModuleAndOneSearchPath) {
  host::LuaManager* manager = host::LuaManager::Instance();
  manager->InitStart();
  const char* requireAll = R"(
    local names = { "cjson", "cjson.safe", "socket.core", "mime.core", "pb", "lpeg", "bit" }
    local found = {}
    for _, name in ipairs(names) do
      package.loaded[name] = nil  -- found again through the preloads
      found[#found + 1] = type(require(name))
    end
    return table.concat(found, " ") .. " " .. require("cjson").encode({1, 2})
  )";
  EXPECT_EQ(Eval<std::string>(requireAll), "table table table table table table table [1,2]");
  manager->Close();
  EXPECT_EQ(manager->GetLuaState(), nullptr);
  EXPECT_EQ(manager->GetLooper(), nullptr);
  manager->NewLuaState();
  manager->InitStart();
  EXPECT_EQ(Eval<std::string>(requireAll), "table table table table table table table [1,2]");
  ASSERT_EQ(manager->GetLoader()->SearchPaths().size(), 1u);
  EXPECT_EQ(manager->GetLoader()->SearchPaths()[0], host::AppPaths::DataPath() + "lua");
}

TEST_F(LuaManagerTest, EachNativeModuleIsOpenedOnceAndLeavesNothingOnTheStack) {
  host::LuaManager* manager = host::LuaManager::Instance();
  manager->NewLuaState();
  EXPECT_EQ(lua_gettop(State().L()), 0);
  manager->InitStart();
  // What require answers is the table the loaded list holds, and the preload makes a new one
  // only after the script dropped it.
  EXPECT_EQ(Eval<std::string>(R"(
    local out = {}
    for _, name in ipairs({ "cjson", "cjson.safe", "socket.core", "mime.core", "pb", "lpeg", "bit" }) do
      local first = package.loaded[name]
      local same = first ~= nil and require(name) == first
      package.loaded[name] = nil
      local again = require(name)
      out[#out + 1] = tostring(same) .. "/" .. tostring(again ~= nil and package.loaded[name] == again)
    end
    return table.concat(out, " ")
  )"),
            "true/true true/true true/true true/true true/true true/true true/true");
}

TEST_F(LuaManagerTest, ScriptsUnderTheResourceScriptFolderWinOverTheUpdateFolder) {
  WriteDataFile("lua/Pick.lua", "return 'update folder'");
  WriteBuiltinScript("Pick.lua", "return 'built in'");
  host::LuaManager* manager = host::LuaManager::Instance();
  manager->InitStart();
  EXPECT_EQ(manager->Require("Pick").As<std::string>(), "built in");
  WriteDataFile("Lua/Pick.lua", "return 'resource folder'");  // luaResDir
  manager->Close();
  manager->NewLuaState();
  manager->InitStart();
  EXPECT_EQ(manager->Require("Pick").As<std::string>(), "resource folder");
  EXPECT_EQ(host::LuaConst::luaResDir(), host::AppPaths::DataPath() + "/Lua");
}

TEST_F(LuaManagerTest, CallFunctionOfAMissingNameLogsAndRaisesNothing) {
  host::LuaManager* manager = host::LuaManager::Instance();
  manager->InitStart();
  State().DoString("Shop = { Price = function(n) return n * 3 end }");
  auto results = util::LuaUtil::CallMethod("Shop", "Price", {State().DoString("return 14")[0]});
  ASSERT_TRUE(results);
  EXPECT_EQ((*results)[0].As<int>(), 42);
  EXPECT_FALSE(manager->CallFunction("Shop.Missing", {}));
  EXPECT_TRUE(Logged(LogLevel::Warning, "Lua function Shop.Missing not exists"));
  EXPECT_FALSE(manager->CallFunction("NoSuchGlobal", {}));
}

TEST_F(LuaManagerTest, CallLuaFunctionSkipsWhatIsNotAFunctionAndPassesNoSelf) {
  host::LuaManager::Instance()->InitStart();
  lua::Table t = Eval<lua::Table>(R"(
    local t = { Number = 5, calls = 0 }
    function t.Count(a, b) t.calls = t.calls + 1; t.args = tostring(a) .. "," .. tostring(b) end
    return t
  )");
  util::LuaUtil::CallLuaFunction(t, "Number", std::vector<lua::Value>{});
  util::LuaUtil::CallLuaFunction(t, "Absent");
  util::LuaUtil::CallLuaFunction(t, "Count", 1, std::string("two"));
  EXPECT_EQ(t.Get("calls").As<int>(), 1);
  EXPECT_EQ(t.Get("args").As<std::string>(), "1,two");
  util::LuaUtil::CallLuaFunction(lua::Table(), "Count");  // a null table: nothing
  // Window tables inherit their functions through __index; an __index that raises is a
  // script error at the caller, not a crash.
  lua::Table derived = Eval<lua::Table>("return setmetatable({}, { __index = t_base })");
  State().DoString("t_base = { Hello = function(x) hello = x end }");
  derived = Eval<lua::Table>("return setmetatable({}, { __index = t_base })");
  util::LuaUtil::CallLuaFunction(derived, "Hello", 7);
  EXPECT_EQ(Eval<int>("return hello"), 7);
  lua::Table broken =
      Eval<lua::Table>("return setmetatable({}, { __index = function() error('bad index') end })");
  EXPECT_THROW(util::LuaUtil::CallLuaFunction(broken, "Hello"), lua::ScriptError);
  EXPECT_EQ(lua_gettop(State().L()), 0);
  // A function that raises: the caller gets the message with the script's traceback, for
  // a direct hit and for one found through __index, and the stack is left as it was.
  State().DoString("function t_base.Fail() error('tick failed') end");
  t.Set("Fail", Eval<lua::Value>("return t_base.Fail"));
  for (const lua::Table& target : {t, derived}) {
    try {
      util::LuaUtil::CallLuaFunction(target, "Fail", 1);
      ADD_FAILURE() << "no error";
    } catch (const lua::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("tick failed"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("stack traceback"), std::string::npos) << e.what();
    }
    EXPECT_EQ(lua_gettop(State().L()), 0);
  }
}

TEST_F(LuaManagerTest, DestroyedEngineObjectsAreNilLikeToScripts) {
  host::LuaManager::Instance()->InitStart();
  engine::GameObject* box = engine::GameObject::Create("Box");
  State().DoString("box = GameObject.Find('Box') kept = box.transform");
  EXPECT_EQ(Eval<std::string>("return box.name .. ' ' .. tostring(IsNil(box))"), "Box false");
  EXPECT_TRUE(Eval<bool>("return rawequal(GameObject.Find('Box'), box)"));
  // Objects pushed while a coroutine runs land on the coroutine's own stack.
  EXPECT_EQ(Eval<std::string>(
                "return coroutine.wrap(function() return GameObject.Find('Box').name end)()"),
            "Box");
  engine::DestroyImmediate(box);
  EXPECT_TRUE(Eval<bool>("return IsNil(box) and IsNil(kept)"));
  std::string error;
  try {
    State().DoString("return box.name");
  } catch (const lua::ScriptError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("has been destroyed"), std::string::npos) << error;
}

TEST_F(LuaManagerTest, CoroutineWaitsRunOnTheScriptHostAndStopWithIt) {
  host::LuaManager* manager = host::LuaManager::Instance();
  manager->InitStart();
  State().DoString(R"(
    log = {}
    coroutine.start(function()
      log[#log + 1] = "begin " .. Time.frameCount
      coroutine.step()
      log[#log + 1] = "step " .. Time.frameCount
      coroutine.wait(0.1)  -- three frames of 1/30 s
      log[#log + 1] = "waited " .. Time.frameCount
      coroutine.waitforendofframe()
      log[#log + 1] = "end of frame " .. Time.frameCount
      coroutine.wait(10)
      log[#log + 1] = "never"
    end)
  )");
  Step(6);
  EXPECT_EQ(Eval<std::string>("return table.concat(log, ', ')"),
            "begin 0, step 1, waited 4, end of frame 4");
  manager->SetEnabled(false);
  world->time();
  Step(400);
  EXPECT_EQ(Eval<std::string>("return log[#log]"), "end of frame 4");
}

}  // namespace
}  // namespace quill::testing
