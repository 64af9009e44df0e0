// What a script writer meets at the edges of the host classes: the engine's own classes
// from Lua, statics that cannot be overwritten, arrays that cannot lose items, and error
// messages that say what would have been accepted in script terms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>

#include "engine/math/Vector3.h"
#include "engine/runtime/World.h"
#include "lua/Bind.h"
#include "lua/State.h"

namespace quill::lua {
namespace {

// Two arrays with different element types, so that a refusal can be checked for the type it names
// and for the argument it blames.
struct Inventory {
  std::vector<std::string> items;
  std::vector<int> counts;
};

// Shared by the whole process and not put back by the fixture, so a test that depends on its value
// has to set it first.
int g_level = 3;

// A property given one function can only be read; a second function makes it writable, as for
// Level's current against its maximum. Each Doc belongs to the entry just before it.
QUILL_LUA_BINDINGS(TestInventory) {
  m.Class<Inventory>("Inventory")
      .Doc("a test class")
      .Constructor<>()
      .Method("Store",
              [](Inventory& inv, const std::vector<std::string>& items,
                 const std::vector<int>& counts) {
                inv.items = items;
                inv.counts = counts;
              })
      .Doc("keeps the items and their counts")
      .Method("Path",
              [](Inventory&, const std::vector<engine::Vector3>& points) {
                // Only the number is returned, since the tests are about the conversion of the
                // points, which is over before this body runs.
                return static_cast<int>(points.size());
              })
      .Doc("counts the points")
      .Property("Count", [](Inventory& inv) { return static_cast<int>(inv.items.size()); })
      .Doc("how many items are kept");
  m.StaticClass("Level")
      .Doc("a test static class")
      .Property(
          "current", [] { return g_level; }, [](int v) { g_level = v; })
      .Doc("writable from scripts")
      .Property("maximum", [] { return 10; })
      .Doc("read-only")
      .Function("Reset", [] { g_level = 0; })
      .Doc("back to level 0");
}

class ScriptFacingTest : public ::testing::Test {
 protected:
  ScriptFacingTest() : state(std::make_shared<ScriptLoader>()) {
    state.BindAll({"TestInventory"});
    state.Start();
    // Taken after the bindings and the start have left what they leave, so that only what a test
    // itself adds counts.
    baseTop = lua_gettop(state.L());
  }
  // Runs after every test, so one that uses the Lua API directly has to pop all it pushed, and an
  // error caught by ErrorOf must leave nothing behind either.
  ~ScriptFacingTest() override {
    EXPECT_EQ(lua_gettop(state.L()), baseTop) << "the stack is not balanced";
  }
  template <class T>
  T Eval(const std::string& code) {
    // The leading '=' tells Lua to use the rest of the name as it stands, which is why messages
    // begin with "test:1:".
    auto results = state.DoString(code, "=test");
    EXPECT_FALSE(results.empty());
    // The expectation above does not stop the test, so an empty result must not be indexed.
    return results.empty() ? T{} : results[0].As<T>();
  }
  // When nothing is raised the text "no error" comes back, which contains none of the messages
  // looked for and shows up readably in the failure.
  std::string ErrorOf(const std::string& code) {
    try {
      state.DoString(code, "=test");
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "no error";
  }
  engine::World world;
  State state;
  int baseTop = 0;
};

// A mangled C++ name (as typeid gives it) has no place in what a script writer reads.
bool ShowsMangledName(const std::string& text) {
  // Matches three forms of the mangling used by GCC and Clang. A class nested in the namespace,
  // such as N5quill6engine7Vector3E, is caught by its start; a name from std by St and a digit;
  // and a length followed by a capitalised word and a closing E by the last form.
  return std::regex_search(text, std::regex(R"(N\d+quill|St\d|\b\d+[A-Z][a-z]+E\b)"));
}

TEST_F(ScriptFacingTest, GameObjectDestroyTakesObjectsAndComponents) {
  EXPECT_TRUE(Eval<bool>(
      "local g = GameObject.New('doomed') GameObject.DestroyImmediate(g) return IsNil(g)"));
  // Unlike DestroyImmediate, Destroy leaves the object usable for the rest of the script, so IsNil
  // must still be false here.
  EXPECT_TRUE(
      Eval<bool>("local g = GameObject.New('later') GameObject.Destroy(g) return not IsNil(g)"));
  world.loop().Step();  // the deferred destroy runs at the end of the frame
  EXPECT_TRUE(Eval<bool>("return GameObject.Find('later') == nil"));
  EXPECT_NO_THROW(state.DoString("GameObject.Destroy(nil) GameObject.DestroyImmediate(nil)"));
  // Destroying an object that is already gone is accepted, by either function, and does nothing.
  EXPECT_TRUE(
      Eval<bool>("local g = GameObject.New('twice') GameObject.DestroyImmediate(g) "
                 "GameObject.Destroy(g) GameObject.DestroyImmediate(g) return IsNil(g)"));
  // The component goes with its game object, and a handle taken before that notices it.
  EXPECT_TRUE(
      Eval<bool>("local g = GameObject.New('parts') local t = g.transform "
                 "GameObject.DestroyImmediate(g) return IsNil(t)"));

  // In a call with a colon the object itself is argument 1, so the array is argument 2. A table is
  // checked item by item and the message names the item that does not fit; a value that is no
  // table is named by its type as a whole.
  for (const auto& [code, message] : std::vector<std::pair<std::string, std::string>>{
           {"Inventory.New():Path({Vector3.New(), 5})",
            "bad argument #2 to 'Path' (Vector3[] expected: item 2 is number)"},
           {"Inventory.New():Path('x')",
            "bad argument #2 to 'Path' (Vector3[] expected, got string)"},
           {"GameObject.Destroy(Vector3.New())", "Object expected, got Vector3"}}) {
    const std::string error = ErrorOf(code);
    EXPECT_NE(error.find(message), std::string::npos) << code << "\n" << error;
    EXPECT_FALSE(ShowsMangledName(error)) << error;
  }
  const std::string error = ErrorOf("GameObject.Destroy(Vector3.New())");
  EXPECT_NE(error.find("test:1:"), std::string::npos) << error;
  EXPECT_NE(error.find("got Vector3"), std::string::npos) << error;
  EXPECT_FALSE(ShowsMangledName(error)) << error;
}

TEST_F(ScriptFacingTest, EveryMemberOfADestroyedObjectRefusesClearly) {
  // Kept on one line with the code appended to it, so that every refusal is reported at "test:1:".
  const std::string prologue =
      "local g = GameObject.New('gone') local t = g.transform GameObject.DestroyImmediate(g) ";
  // The class in the message is the one that the member belongs to, not always the object's own:
  // position is refused as Transform's, while name and GetComponent on the same transform are
  // refused as Component's.
  for (const auto& [code, message] : std::vector<std::pair<std::string, std::string>>{
           {"local n = g.name", "GameObject has been destroyed"},
           {"g.name = 'x'", "GameObject has been destroyed"},
           {"g:SetActive(true)", "GameObject has been destroyed"},
           {"g:GetComponent('Transform')", "GameObject has been destroyed"},
           {"local p = t.position", "Transform has been destroyed"},
           {"local n = t.name", "Component has been destroyed"},
           {"t:GetComponent('Transform')", "Component has been destroyed"}}) {
    const std::string error = ErrorOf(prologue + code);
    EXPECT_NE(error.find(message), std::string::npos) << code << "\n" << error;
    EXPECT_NE(error.find("test:1:"), std::string::npos) << code << "\n" << error;
  }
  // The same members work on a living object, so the refusals above come from the destruction and
  // not from the members.
  EXPECT_TRUE(
      Eval<bool>("local g = GameObject.New('kept') g.name = 'renamed' "
                 "g:SetActive(false) return g.name == 'renamed' and not g.activeSelf"));
}

TEST_F(ScriptFacingTest, StaticsWithoutSetterAndUnknownStaticsAreRefused) {
  struct Case {
    const char* code;
    const char* message;
  };
  // The part in brackets depends on what the name stands for: a property without a setter, a
  // function, or a near miss such as timescale for timeScale. A name that resembles nothing, like
  // brandNew, gets no hint.
  const Case cases[] = {
      {"Time.frameCount = 99", "Time has no settable member 'frameCount' (it is read-only)"},
      {"Screen.width = 5", "Screen has no settable member 'width' (it is read-only)"},
      {"Application.persistentDataPath = '/etc'",
       "Application has no settable member 'persistentDataPath' (it is read-only)"},
      {"Time.timescale = 0.5",
       "Time has no settable member 'timescale' (did you mean 'timeScale'?)"},
      {"Level.Reset = nil", "Level has no settable member 'Reset' (it is a function)"},
      {"Vector3.New = nil", "Vector3 has no settable member 'New' (it is a function)"},
      {"Vector3.zero = 1", "Vector3 has no settable member 'zero' (it is read-only)"},
      {"Level.maximum = 1", "Level has no settable member 'maximum' (it is read-only)"},
      {"Level.brandNew = 1", "Level has no settable member 'brandNew'"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n" << error;
    EXPECT_NE(error.find("test:1:"), std::string::npos) << c.code << "\n" << error;
  }
  // nothing was hidden or created on the way
  EXPECT_EQ(Eval<int>("return Level.maximum"), 10);
  // Reading an unknown static gives nil without an error, so a nil here shows that the refused
  // write did not create the member.
  EXPECT_TRUE(Eval<bool>("return Level.brandNew == nil and type(Level.Reset) == 'function'"));
  EXPECT_TRUE(Eval<bool>("return Time.timescale == nil and Time.frameCount ~= 99"));
}

TEST_F(ScriptFacingTest, StaticsWithSetterStayWritable) {
  EXPECT_EQ(Eval<int>("Level.current = 7 return Level.current"), 7);
  // Read from the C++ side as well: had the write only stored 7 in the class table, the script
  // would see it while the variable kept its old value.
  EXPECT_EQ(g_level, 7);
  EXPECT_DOUBLE_EQ(Eval<double>("Time.timeScale = 0.5 return Time.timeScale"), 0.5);
  EXPECT_EQ(Eval<int>("Application.targetFrameRate = 24 return Application.targetFrameRate"), 24);
}

TEST_F(ScriptFacingTest, ArraysWithHolesOrNamedKeysAreRefusedAndNothingIsStored) {
  struct Case {
    const char* items;
    const char* counts;
    const char* message;
  };
  // The messages end before their closing bracket, so whatever follows the reason is left open. In
  // {1, 2, nil, 4} the hole is reported as item 3, although a fourth item exists, and {[2] = 'b'}
  // fails on item 1, because an array has to start there.
  const Case cases[] = {
      {"{'a', nil, 'c'}", "{}", "bad argument #2 to 'Store' (string[] expected: item 2 is nil"},
      {"{[2] = 'b'}", "{}", "bad argument #2 to 'Store' (string[] expected: item 1 is nil"},
      {"{'a', x = 'b'}", "{}", "bad argument #2 to 'Store' (string[] expected: has the key \"x\""},
      {"{'a', [1.5] = 'b'}", "{}",
       "bad argument #2 to 'Store' (string[] expected: has the key 1.5"},
      {"{'a'}", "{1, 2, nil, 4}", "bad argument #3 to 'Store' (int[] expected: item 3 is nil"},
      {"{'a'}", "{1, 'two'}", "bad argument #3 to 'Store' (int[] expected: item 2 is string"},
      {"{'a', {}}", "{}", "bad argument #2 to 'Store' (string[] expected: item 2 is table"},
  };
  for (const Case& c : cases) {
    // inv is a global on purpose: the chunk ends in an error, and the next one has to reach the
    // same object to read its Count.
    const std::string code =
        std::string("inv = Inventory.New() inv:Store(") + c.items + ", " + c.counts + ")";
    const std::string error = ErrorOf(code);
    EXPECT_NE(error.find(c.message), std::string::npos) << code << "\n" << error;
    // In the rows where only the counts are wrong, the items were fine and still must not be
    // stored. All arguments are converted before the method runs, so a refusal leaves the object
    // untouched.
    EXPECT_EQ(Eval<int>("return inv.Count"), 0) << code;
  }
  // An empty table counts as an array, and nothing asks the two lengths to match: two items with
  // no counts are accepted.
  EXPECT_EQ(Eval<int>("local inv = Inventory.New() inv:Store({'a', 'b'}, {}) return inv.Count"), 2);
}

TEST_F(ScriptFacingTest, ConstructorErrorsNameTheClassAndItsForms) {
  // No constructor takes a text that is not a number, so the message has to list what would be
  // accepted, each form with its parameter types and its result.
  const std::string error = ErrorOf("Vector3.New('a')");
  EXPECT_NE(error.find("test:1:"), std::string::npos) << error;
  EXPECT_NE(error.find("no form of Vector3.New takes (string)"), std::string::npos) << error;
  for (const char* form :
       {"Vector3.New() -> Vector3", "Vector3.New(float, float, float) -> Vector3",
        "Vector3.New(float, float) -> Vector3"})
    EXPECT_NE(error.find(form), std::string::npos) << form << "\n" << error;
  EXPECT_FALSE(ShowsMangledName(error)) << error;
}

TEST_F(ScriptFacingTest, VectorsQuaternionsAndColoursPrintTheirValue) {
  struct Case {
    const char* code;
    const char* text;
  };
  // The number of decimals is fixed by type: two for vectors, five for quaternions, three for
  // colours. A colour made from three numbers gets an alpha of 1, as the third row shows.
  const Case cases[] = {
      {"return tostring(Vector3.New(1, 2.5, -3))", "(1.00, 2.50, -3.00)"},
      {"return tostring(Quaternion.identity)", "(0.00000, 0.00000, 0.00000, 1.00000)"},
      {"return tostring(Color.New(1, 0.5, 0))", "RGBA(1.000, 0.500, 0.000, 1.000)"},
      {"return tostring(Color.red)", "RGBA(1.000, 0.000, 0.000, 1.000)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval<std::string>(c.code), c.text) << c.code;
}

TEST_F(ScriptFacingTest, ForeignUserdataIsNeverTakenForAHostObject) {
  // A userdata of the box's size whose bytes are not a box, with and without a metatable.
  const std::string error = ErrorOf(
      "local fake = newproxy(true) getmetatable(fake).__index = {} "
      "return Vector3.Distance(fake, Vector3.New())");
  EXPECT_NE(error.find("Vector3 expected, got userdata"), std::string::npos) << error;
  lua_State* L = state.L();
  void* memory = lua_newuserdata(L, sizeof(Box));
  // A fixed pattern, so that the outcome does not depend on what the fresh memory happened to
  // hold.
  std::memset(memory, 0xab, sizeof(Box));
  EXPECT_EQ(ToBox(L, -1), nullptr);
  // From here the stack is the userdata, the class table and, after the call, a real vector that
  // serves as the counterexample and as the source of the metatable.
  lua_getglobal(L, "Vector3");
  lua_getfield(L, -1, "New");
  lua_call(L, 0, 1);
  ASSERT_NE(ToBox(L, -1), nullptr);
  lua_getmetatable(L, -1);  // our metatable on a userdata that is no box
  // With the metatable on top, -4 is the userdata. The call pops the metatable, so the userdata is
  // at -3 in the next check.
  lua_setmetatable(L, -4);
  EXPECT_EQ(ToBox(L, -3), nullptr);
  // Nor do its members take it for one.
  lua_getfield(L, -2, "Mul");
  ASSERT_TRUE(lua_isfunction(L, -1));
  // Mul now lies on top, which puts the userdata at -4 again; it is passed as the object, followed
  // by the factor 2.
  lua_pushvalue(L, -4);
  lua_pushnumber(L, 2);
  // On failure pcall replaces the function and both arguments by the message alone, so four values
  // remain: the userdata, the class table, the vector and the message.
  ASSERT_NE(lua_pcall(L, 2, 1, 0), 0);
  // Copied into a string before the pop, because Lua's pointer is only good while the value stays
  // on the stack.
  const std::string message = lua_tostring(L, -1);
  EXPECT_NE(message.find("Vector3 expected, got userdata"), std::string::npos) << message;
  lua_pop(L, 4);
}

}  // namespace
}  // namespace quill::lua
