// Scripts cannot crash the host through depth: a scene tree as deep as a script makes it is
// built, walked, copied and destroyed without recursion, and library calls that recurse
// through the C stack (string.gsub calling back, coroutines resuming coroutines, __tostring
// calling tostring) end in a Lua error the script can catch.
#include "HostFixture.h"
#include "engine/ui/EventSystem.h"
#include "host/LuaManager.h"
#include "lua/State.h"

namespace quill::testing {
namespace {

// Pushes nesting far past what recursive C++ could carry and checks that the process survives with
// a usable Lua state. One test builds a very deep scene tree from script and sends the engine's
// tree operations through it; the other runs library functions that call back into themselves
// until Lua reports an overflow. Run turns both results and errors into one string, so a failure
// shows up as a mismatch rather than an exception. Chunks of a test share data through Lua
// globals, so their order matters.
class ScriptDepthTest : public HostFixture {
 protected:
  ScriptDepthTest() { host::LuaManager::Instance()->InitStart(); }
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  std::string Run(const std::string& code) {
    try {
      auto results = State().DoString(code);
      return results.empty() ? "(nothing)" : results[0].ToString();
    } catch (const lua::ScriptError& e) {
      std::string message = e.what();
      // Keeps only the first line of the message and leaves out the traceback. When there is no
      // line break, find returns npos and substr keeps the whole text.
      return "error: " + message.substr(0, message.find('\n'));
    }
  }
};

TEST_F(ScriptDepthTest, ASceneTreeAHundredThousandDeepIsBuiltWalkedCopiedAndDestroyed) {
  // depth, root and leaf are globals on purpose, since the later chunk needs them and locals end
  // with this one. The loop hangs each new object under the previous one, giving a single chain of
  // 100000 objects below root.
  EXPECT_EQ(Run(R"(
    depth = 100000
    root = GameObject.New("root")
    local t = root.transform
    for i = 1, depth do
      local o = GameObject.New("n")
      o.transform:SetParent(t, true)
      t = o.transform
    end
    leaf = t
    root:AddComponent("RectTransform")
    leaf.gameObject:AddComponent("RectTransform")
    leaf.localPosition = Vector3.New(0, 1, 0)
    return leaf.childCount
  )"),
            "0");
  engine::ui::EventSystem::Instance().Click({640, 360});  // a hit test walks the whole tree
  Step(1);
  // The leaf sits at (0, 1) and moving root by 2 in x must reach it through the whole chain, hence
  // "2,1". Next come inactive, active again, found by relative path, found by absolute path, and a
  // missing name giving nil. The path has depth - 1 times "n/" plus a last "n", which is exactly
  // one name for each level. The copy's deepest object must also be at x = 2 with no children.
  EXPECT_EQ(Run(R"(
    root.transform.localPosition = Vector3.New(2, 0, 0)  -- every transform below is dirty
    local seen = {}
    seen[#seen + 1] = leaf.position.x .. "," .. leaf.position.y
    root:SetActive(false)
    seen[#seen + 1] = tostring(leaf.gameObject.activeInHierarchy)
    root:SetActive(true)
    seen[#seen + 1] = tostring(leaf.gameObject.activeInHierarchy)
    seen[#seen + 1] = tostring(root.transform:Find(string.rep("n/", depth - 1) .. "n") == leaf)
    seen[#seen + 1] = tostring(GameObject.Find("/root/" .. string.rep("n/", depth - 1) .. "n") == leaf.gameObject)
    seen[#seen + 1] = tostring(GameObject.Find("missing") == nil)
    GameUtils.SetLayer(root, 5, true)
    local copy = GameUtils.CopyUITemplate(root, GameObject.New("holder"))
    local last = copy.transform
    for i = 1, depth do last = last:GetChild(0) end
    seen[#seen + 1] = last.position.x .. "," .. tostring(last.childCount)
    GameObject.DestroyImmediate(copy)
    GameObject.Destroy(root)
    return table.concat(seen, " ")
  )"),
            "2,1 false true true true true 2,0");
  Step(2);  // the deferred destruction of the original at the end of the frame
  EXPECT_EQ(Run("return tostring(GameObject.Find('root'))"), "nil");
}

TEST_F(ScriptDepthTest, DeepLibraryRecursionIsALuaErrorTheScriptCanCatch) {
  struct Case {
    const char* name;
    const char* code;  // runs under pcall; must end in an error, not a crash or a hang
  };
  // The cases differ in how they get deeper. The coroutine.resume case raises the inner error
  // again, because resume would otherwise turn it into a plain false; level 0 keeps the message
  // unchanged on its way out. The last case mixes two kinds: at each fiftieth level a gsub
  // recursion overflows inside pcall, and the coroutine nesting then goes on to its own limit.
  const Case cases[] = {
      {"string.gsub calling back into itself",
       "local function f(s) return (s:gsub('.', f)) end return f('a')"},
      {"string.gsub with a table whose __index calls it again",
       "local t t = setmetatable({}, { __index = function() return (string.gsub('a', 'a', t)) end "
       "}) "
       "return t.x"},
      {"nested coroutine.wrap", "local function f() return coroutine.wrap(f)() end return f()"},
      {"nested coroutine.resume",
       "local function f() local ok, err = coroutine.resume(coroutine.create(f)) "
       "if not ok then error(err, 0) end end f()"},
      {"__tostring calling tostring",
       "local t = setmetatable({}, { __tostring = function(x) return tostring(x) end }) "
       "return tostring(t)"},
      {"__tostring calling print",
       "local t = setmetatable({}, { __tostring = function(x) print(x) return '' end }) "
       "print(t)"},
      {"__tostring calling string.format",
       "local t = setmetatable({}, { __tostring = function(x) return string.format('%s', x) end "
       "}) return tostring(t)"},
      {"table.sort whose comparator sorts again",
       "local function f(a, b) table.sort({ 3, 2, 1 }, f) return a < b end table.sort({ 2, 1 }, "
       "f)"},
      {"an lpeg match-time capture that matches again",
       "local lpeg = require 'lpeg' local p "
       "p = lpeg.Cmt(lpeg.P(true), function(s, i) return lpeg.match(p, s, i) ~= nil end) "
       "return lpeg.match(p, 'a')"},
      {"a string.gsub inside every level of nested coroutines",
       "local function g(s) return (s:gsub('.', g)) end "
       "local function f(n) if n % 50 == 0 then pcall(g, 'a') end "
       "return coroutine.wrap(f)(n + 1) end return f(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pcall is inside the script, so a result starting with "false" proves that Lua code
    // caught the error. One that escaped would come back from Run starting with "error: ".
    const std::string result = Run(std::string("local ok, err = pcall(function() ") + c.code +
                                   " end) return tostring(ok) .. ' ' .. tostring(err)");
    EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
    EXPECT_NE(result.find("stack overflow"), std::string::npos) << result;
    // Run again after each case, because an overflow that left the stack or a call counter
    // unbalanced would show only in later calls.
    EXPECT_EQ(Run("return 1 + 1"), "2");  // the state goes on
  }
}

}  // namespace
}  // namespace quill::testing
