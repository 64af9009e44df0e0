// Members on the fast path behave as the same members on the classic path: same results,
// same refusals word for word, destroyed objects and C++ exceptions included; and scripts
// cannot reach the FFI or the raw entry points behind them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "lua/Bind.h"
#include "lua/Sandbox.h"
#include "lua/State.h"
#include "lua/pb/GeneratedCodecs.h"
#include "lua/pb/LuaPb.h"

namespace quill::lua {
namespace {

// Read by Gauge::CallScripts. A test points it at a Function on its own stack, so it must be null
// again before that test returns.
Function* g_callback = nullptr;

// The methods cover the kinds of values that cross the boundary: integers, floating point,
// booleans, text, an overloaded name, a narrow integer and a C++ exception. Gauge itself is not
// bound; two empty subclasses expose the same code, one on each path, so a difference in a result
// can only come from the binding.
class Gauge {
 public:
  int Add(int n) { return total += n; }
  double Scale(double x) const { return x * 1.5; }
  bool Flip(bool b) const { return !b; }
  // The view carries its length, so a text with a zero byte inside passes whole: 'a\0b' comes back
  // as five bytes, not cut after the a.
  std::string Echo(std::string_view text) const { return "<" + std::string(text) + ">"; }
  std::string Repeat(const std::string& text, int times) const {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  }
  int Fail() { throw std::runtime_error("the gauge broke"); }
  int CallScripts() {
    if (g_callback) g_callback->Call();
    return 1;
  }
  // The parameter holds 0 to 255, so 256 is the first value that has to be dealt with before the
  // method is entered.
  std::uint8_t Small(std::uint8_t v) const { return v; }
  int total = 0;
};
struct ClassicGauge : Gauge {};
struct FastGauge : Gauge {};

// A component belongs to its game object, not to the script, so a script can still hold a handle
// after the component is destroyed. Gauge cannot show that case, as its objects are constructed by
// the script.
class Dial : public engine::Behaviour {
 public:
  int Turn(int n) { return turns_ += n; }
  int Turns() const { return turns_; }

 private:
  int turns_ = 0;
};
class ClassicDial : public Dial {};
class FastDial : public Dial {};

// Each classic class and its fast twin bind the same member pointers under the same names. Keep
// them in step when adding a member, or the comparison in Both runs against a member that one side
// lacks. CallScripts is on the fast class alone, because its refusal has no classic counterpart to
// compare with.
QUILL_LUA_BINDINGS(TestFastPath) {
  m.Class<ClassicGauge>("ClassicGauge")
      .Constructor<>()
      .Method("Add", &Gauge::Add)
      .Method("Scale", &Gauge::Scale)
      .Method("Flip", &Gauge::Flip)
      .Method("Echo", &Gauge::Echo, &Gauge::Repeat)
      .Method("Fail", &Gauge::Fail)
      .Method("Small", &Gauge::Small)
      .Property("total", &Gauge::total);
  m.Class<FastGauge>("FastGauge")
      .Constructor<>()
      .FastMethod("Add", &Gauge::Add)
      .FastMethod("Scale", &Gauge::Scale)
      .FastMethod("Flip", &Gauge::Flip)
      .FastMethod("Echo", &Gauge::Echo, &Gauge::Repeat)
      .FastMethod("Fail", &Gauge::Fail)
      .FastMethod("Small", &Gauge::Small)
      .FastMethod("CallScripts", &Gauge::CallScripts)
      .FastProperty("total", &Gauge::total);
  m.Class<ClassicDial>("ClassicDial").Method("Turn", &Dial::Turn).Property("turns", &Dial::Turns);
  m.Class<FastDial>("FastDial").FastMethod("Turn", &Dial::Turn).FastProperty("turns", &Dial::Turns);
}

class FastPathTest : public ::testing::Test {
 protected:
  FastPathTest() : state(std::make_shared<ScriptLoader>()) {
    world.log().SetStderrLevel(engine::LogLevel::Off);
    // pb opens before the FFI is turned off for scripts, as the host opens it: its generated
    // codecs hold the FFI too.
    state.OpenModule(luaopen_pb, "pb");
    // Takes the module from the top of the stack and stores it as the global pb, which the scripts
    // below use.
    lua_setfield(state.L(), LUA_GLOBALSINDEX, "pb");
    state.BindAll({"TestFastPath", "ByteBuffer"});
    TurnOffUnsafeLibraries(state.L(), "lua.unsafeLibraries");
    state.Start();
  }
  // Gives the first result as text, an empty text when there is none, or "error: " and the first
  // line of the message. Later lines, such as a traceback, are cut so that they do not enter the
  // comparison; a message without a line break is kept whole, since substr takes npos as "to the
  // end".
  std::string Run(const std::string& code) {
    try {
      auto results = state.DoString(code);
      return results.empty() ? "" : results[0].ToString();
    } catch (const ScriptError& e) {
      std::string message = e.what();
      return "error: " + message.substr(0, message.find('\n'));
    }
  }
  // The code run once with each class name put in for "%s".
  std::pair<std::string, std::string> Both(const std::string& code, const char* classic,
                                           const char* fast) {
    auto with = [&](const char* name) {
      std::string text = code;
      for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s"))
        text.replace(at, 2, name);
      return text;
    };
    // Error texts name the class, so the fast names are turned into the classic ones before
    // comparing: "FastDial expected" becomes "ClassicDial expected". The 9 and 8 are the lengths
    // of the names replaced. The loops end because neither replacement contains the name being
    // searched for.
    std::string fromFast = Run(with(fast));
    for (auto at = fromFast.find("FastGauge"); at != std::string::npos;
         at = fromFast.find("FastGauge"))
      fromFast.replace(at, 9, "ClassicGauge");
    for (auto at = fromFast.find("FastDial"); at != std::string::npos;
         at = fromFast.find("FastDial"))
      fromFast.replace(at, 8, "ClassicDial");
    return {Run(with(classic)), fromFast};
  }

  // Must stay ahead of the state: members are built in this order and destroyed in reverse, so the
  // world exists for the whole life of the Lua state.
  engine::World world;
  State state;
};

TEST_F(FastPathTest, ResultsAndRefusalsReadAsOnTheClassicPath) {
  // No expected values are written here, as the classic path is the reference. In the first case
  // the total goes 0, 2, 5, and in the one that sets total to 4 the sum is 4 + 5 = 9, because
  // g.total is read before Add changes it. 2^40 does not fit a 32-bit int.
  const char* cases[] = {
      "local g = %s.New() g:Add(2) return g:Add(3)",
      "return %s.New():Scale(3)",
      "return tostring(%s.New():Flip(false))",
      "return %s.New():Echo('a\\0b')",
      "return %s.New():Echo(12)",       // a number where a text goes: taken
      "return %s.New():Echo('ab', 3)",  // the other form
      "return %s.New():Add('7')",       // a numeric text: taken
      "return %s.New():Add(2.9)",       // toward zero
      "return %s.New():Add('x')",       // refused
      "return %s.New():Add(1e20)",      // out of range
      "return %s.New():Add(0/0)",       // not a number
      "return %s.New():Add()",          // missing
      "return %s.New():Add(1, 2, 3)",   // extra arguments are ignored
      "return %s.New():Small(256)",
      "return %s.New():Flip(nil)",  // nil reads as false
      "return %s.New():Flip(1)",
      "return %s.New():Echo({})",
      "return %s.New():Echo('a', 'b')",
      "return %s.New():Echo(nil, nil, nil)",
      "return %s.Add(5, 1)",  // not an object
      "return %s.Add(ClassicGauge, 1)",
      "return %s.Add(ByteBuffer.New(), 1)",  // another class
      "return %s.Add(setmetatable({}, getmetatable(%s.New())), 1)",
      "return %s.New():Fail()",  // a C++ exception
      "local ok, e = pcall(%s.New().Fail, %s.New()) return tostring(ok) .. e",
      "local g = %s.New() g.total = 4 return g.total + g:Add(1)",
      "local g = %s.New() g.total = 'x'",
      "local g = %s.New() g.total = 2^40",
  };
  for (const char* code : cases) {
    auto [classic, fast] = Both(code, "ClassicGauge", "FastGauge");
    EXPECT_EQ(fast, classic) << code;
  }
}

TEST_F(FastPathTest, EngineHandlesAreCheckedAndADestroyedObjectIsRefused) {
  engine::GameObject* object = engine::GameObject::Create("dials");
  auto* classic = object->AddComponent<ClassicDial>();
  auto* fast = object->AddComponent<FastDial>();
  // The globals are called classicDial and fastDial so that the "%sDial" in the cases below
  // becomes one or the other.
  PushObject(state.L(), static_cast<ClassicDial*>(classic));
  lua_setglobal(state.L(), "classicDial");
  PushObject(state.L(), static_cast<FastDial*>(fast));
  lua_setglobal(state.L(), "fastDial");
  // By default LuaJIT compiles a loop after 56 rounds, so 300 rounds run the member both
  // interpreted and compiled, and no turn may be lost in between.
  EXPECT_EQ(Run("for i = 1, 300 do fastDial:Turn(1) end return fastDial.turns"), "300");
  // Both classes derive from Dial, yet one is not accepted for the other: the check goes by the
  // bound class and not by the shared base.
  EXPECT_EQ(Run("local n = FastDial.Turn(classicDial, 1) return n"),
            "error: chunk:1: bad argument #1 to 'Turn' (FastDial expected, got ClassicDial)");
  engine::DestroyImmediate(fast);
  engine::DestroyImmediate(classic);
  // The third case refuses 300 times under pcall first, so that its last call comes after the loop
  // had time to be compiled. The check for a destroyed object must hold in compiled code too.
  const char* cases[] = {"return %sDial:Turn(1)", "return %sDial.turns",
                         "for i = 1, 300 do local ok = pcall(%sDial.Turn, %sDial, 1) end "
                         "return %sDial:Turn(1)"};
  for (const char* code : cases) {
    auto [fromClassic, fromFast] = Both(code, "classic", "fast");
    EXPECT_EQ(fromFast, fromClassic) << code;
    // Equal texts alone would also pass if both paths answered the same wrong thing.
    EXPECT_NE(fromFast.find("has been destroyed"), std::string::npos) << fromFast;
  }
}

TEST_F(FastPathTest, NaNsReadFromBytesReachScriptsAsNumbers) {
  // A packet's bytes can hold any NaN payload; those with the high bits set are how LuaJIT
  // tags its other types. Read through the fast path, interpreted and compiled, each must
  // still be a number.
  EXPECT_EQ(Run(R"(
    local doubles = { string.rep("\255", 8), "\1\0\0\0\0\0\248\255",
                      "\0\0\0\0\0\0\252\255", "\1\0\0\0\0\0\240\127" }
    local floats = { "\255\255\255\255", "\1\0\192\255" }
    for round = 1, 300 do
      for _, bytes in ipairs(doubles) do
        local d = ByteBuffer.New(bytes):ReadDouble()
        if type(d) ~= "number" or d == d then return "double " .. round .. ": " .. type(d) end
      end
      for _, bytes in ipairs(floats) do
        local f = ByteBuffer.New(bytes):ReadFloat()
        if type(f) ~= "number" or f == f then return "float " .. round .. ": " .. type(f) end
      end
    end
    return "numbers"
  )"),
            "numbers");
}

TEST_F(FastPathTest, AFastMemberThatCallsIntoScriptsIsRefusedCleanly) {
  state.DoString("called = 0 function bump() called = called + 1 end");
  Function bump = state.GetFunction("bump");
  g_callback = &bump;
  // Run turns a script error into text, so the pointer is cleared on the next line even when the
  // call is refused. The result goes through a local because a direct return would be a tail call,
  // which drops the chunk's frame that the position "chunk:1" comes from.
  const std::string result = Run("local n = FastGauge.New():CallScripts() return n");
  g_callback = nullptr;
  EXPECT_EQ(
      result.rfind("error: chunk:1: a host member on the fast path called back into scripts", 0),
      0u)
      << result;
  // The refusal has to come before the script function starts, not after it has done its work.
  EXPECT_EQ(Run("return called"), "0");
}

TEST_F(FastPathTest, ScriptsCannotReachTheFfiOrTheEntryPoints) {
  // Warm the wrappers and pb's generated codecs so that compiled traces hold their constants.
  Run(R"(
    local g, b = FastGauge.New(), ByteBuffer.New()
    for i = 1, 2000 do g:Add(1) b:WriteInt(i) local n = g.total + b.Length end
    assert(require("protoc"):load [[
      syntax = "proto3";
      message Seat { string nick = 1; float rate = 2; repeated int32 cards = 3; Seat next = 4; }
      message Table { uint64 id = 1; repeated Seat seats = 2; }
    ]])
    local t = { id = 7, seats = { { nick = "Ann", rate = 0.5, cards = { 1, 2 }, next = { nick = "B" } } } }
    for i = 1, 2000 do t = pb.decode("Table", pb.encode("Table", t)) end
  )");
  // Without codecs at work the search below would come back clean for want of anything to find. It
  // notes each cdata value, and each table with both cast and typeof as the FFI library itself.
  // The seen table stops it on cycles, and the path it builds says where a find was made. The hook
  // fires after every instruction to catch locals that live only during a call, and the negative
  // indexes of tracek are a trace's constants.
  ASSERT_EQ(pb::GeneratedCodecs::Compiled(state.L()), 1) << "pb's generated codecs did not run";
  // Everything reachable from the globals (the registry is not), through tables, metatables,
  // function upvalues and environments, locals seen by a hook, and trace constants.
  EXPECT_EQ(Run(R"(
    local seen, found = {}, {}
    local getupvalue, getmetatable, type = debug.getupvalue, debug.getmetatable, type
    local function note(v, where)
      local t = type(v)
      if t == "cdata" then found[#found + 1] = where end
      if t == "table" and rawget(v, "cast") and rawget(v, "typeof") then found[#found + 1] = where .. " [ffi]" end
    end
    local function walk(v, where)
      note(v, where)
      if seen[v] or (type(v) ~= "table" and type(v) ~= "function" and type(v) ~= "userdata") then return end
      seen[v] = true
      local mt = getmetatable(v)
      if mt then walk(mt, where .. "<mt>") end
      if type(v) == "userdata" then walk(debug.getfenv(v), where .. "<env>") end
      if type(v) == "table" then
        for k, x in next, v do walk(k, where .. ".key") walk(x, where .. "." .. tostring(k)) end
      elseif type(v) == "function" then
        for i = 1, 255 do
          local name, x = getupvalue(v, i)
          if name == nil then break end
          walk(x, where .. "^" .. i)
        end
        walk(getfenv(v), where .. "<env>")
      end
    end
    walk(_G, "_G")
    if pcall(debug.getregistry) then found[#found + 1] = "the registry" end
    local g = FastGauge.New()
    local frames = {}
    debug.sethook(function()
      for level = 2, 5 do
        local info = debug.getinfo(level, "f")
        if not info then break end
        frames[#frames + 1] = info.func
        for i = 1, 20 do
          local name, x = debug.getlocal(level, i)
          if name then note(x, "local") end
        end
      end
    end, "", 1)
    for i = 1, 10 do g:Add(1) local n = g.total end
    local t = { id = 7, seats = { { nick = "Ann", rate = 0.5, cards = { 1, 2 } } } }
    for i = 1, 3 do t = pb.decode("Table", pb.encode("Table", t)) end
    debug.sethook()
    for i, f in ipairs(frames) do walk(f, "frame " .. i) end
    local tracek = require("jit.util").tracek
    for trace = 1, 500 do
      for k = -1, -100, -1 do note((tracek(trace, k)), "trace " .. trace) end
    end
    return #found == 0 and "clean" or table.concat(found, ", ")
  )"),
            "clean");
  // Plain setmetatable accepts only tables, but the debug version takes any value. It would let a
  // script put a host class's metatable on a userdata with no host object behind it.
  EXPECT_EQ(Run("local p = debug.setmetatable(newproxy(), getmetatable(FastGauge.New())) return p"),
            "error: chunk:1: debug.setmetatable: the metatable of a host object cannot be given "
            "to another value");
  // These are the two places where require looks first, the loaded module and its preloaded
  // loader, and both must be empty.
  EXPECT_EQ(Run("return type(package.loaded.ffi) .. type(package.preload.ffi)"), "nilnil");
}

}  // namespace
}  // namespace quill::lua
