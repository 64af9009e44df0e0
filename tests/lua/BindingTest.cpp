// Exposing C++ classes to scripts: what a game team's scripts can do with them, and that
// the stack and the registry are left as they were.
#include <gtest/gtest.h>

#include <memory>

#include "lua/Bind.h"
#include "lua/State.h"

namespace quill::lua {
namespace {

// Registers a counter class, a class derived from it, an empty class, an enum and a table of plain
// functions with the script layer, then drives them with Lua text and compares what comes back.
// The fixture binds first, then starts the state, then notes the stack height and the number of
// live registry references; its destructor checks the stack height again. Tests take a chunk's
// first result, or the text of the error it raises, or go to the C API and the wrapper types
// directly. Tests that need a closed state open a second one, so the fixture's stays usable.
enum class Suit { Clubs = 0, Hearts = 2 };

class Counter {
 public:
  Counter() = default;
  explicit Counter(int start) : value_(start) {}
  // Members are initialised in declaration order, label before value_, and the list follows that
  // order.
  Counter(int start, std::string text) : label(std::move(text)), value_(start) {}

  int Add(int n) { return value_ += n; }
  // Accumulates in fraction_, not value_, so AddFraction leaves Value alone and a new counter
  // returns just what was added.
  double Add(double x) { return fraction_ += x; }
  std::string Add(const std::string& s) { return label += s; }
  int Step(int by, int times) { return value_ += by * times; }
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  // A refusal leaves the counter untouched and reports what is there; taking exactly the whole
  // value is allowed. From 5, taking 3 gives {true, 2}.
  std::tuple<bool, int> TryTake(int n) {
    if (n > value_) return {false, value_};
    value_ -= n;
    return {true, value_};
  }
  // The zero in the middle and the 0xff show whether a binding carries the length or stops at a
  // terminator.
  std::vector<std::uint8_t> Bytes() const { return {'a', 0, 'b', 0xff}; }
  std::size_t CountBytes(const std::vector<std::uint8_t>& b) const { return b.size(); }
  int Sum(const std::vector<int>& values) const {
    int s = 0;
    for (int v : values) s += v;
    return s;
  }
  // Counts from 1 to n inclusive; an n below 1 gives an empty vector.
  std::vector<int> Range(int n) const {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
  }
  // Replaces the callback set before. Fire tests it first, because calling an empty std::function
  // throws.
  void OnChange(std::function<void(int)> callback) { callback_ = std::move(callback); }
  void Fire() {
    if (callback_) callback_(value_);
  }
  static int Twice(int n) { return 2 * n; }
  // Starts at Hearts, which is 2, so reading it from a new counter cannot be confused with a
  // zeroed field.
  Suit suit = Suit::Hearts;
  std::string label;

 private:
  int value_ = 0;
  double fraction_ = 0;
  std::function<void(int)> callback_;
};

// Reaches the inherited members through a derived object. It declares no constructors, so it can
// be made only without arguments and the binding registers just that form.
class Special : public Counter {
 public:
  int Bonus() const { return 7; }
};

// A live host object of an unrelated class, passed where a Counter or a number is wanted.
struct Tag {};

// The casts pick one overload of Add each, since the bare name is ambiguous. The int and string
// forms share one script name and are told apart by their arguments; the double form has its own
// name, so it does not compete with the int form for a number.
QUILL_LUA_BINDINGS(TestCounter) {
  m.Class<Counter>("Counter")
      .Constructor<>()
      .Constructor<int>()
      .Constructor<int, std::string>()
      .Method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add),
              static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Add))
      .Method("AddFraction", static_cast<double (Counter::*)(double)>(&Counter::Add))
      .Method("Step", WithDefaults(&Counter::Step, 1))
      .Method("TryTake", &Counter::TryTake)
      .Method("Bytes", &Counter::Bytes)
      .Method("CountBytes", &Counter::CountBytes)
      .Method("Sum", &Counter::Sum)
      .Method("Range", &Counter::Range)
      .Method("OnChange", &Counter::OnChange)
      .Method("Fire", &Counter::Fire)
      .Method("Fail", [](Counter&) -> int { throw std::runtime_error("counter broke"); })
      .Method("Describe",
              [](Counter& c, bool loud, const std::string& text) {
                // The mark, then the text, then the value: true and 'x' on a new counter give
                // "!x0".
                return (loud ? "!" : ".") + text + std::to_string(c.Value());
              })
      .Method("Big", [](Counter&, std::int64_t v) { return std::to_string(v); })
      .Property("Value", &Counter::Value, &Counter::SetValue)
      .Property("Doubled", [](Counter& c) { return c.Value() * 2; })
      .Property("suit", &Counter::suit)
      .Property("label", &Counter::label)
      .Static("Twice", &Counter::Twice);
  // Naming Counter as the base is what lets a Special answer to Add and Value.
  m.Class<Special, Counter>("Special").Constructor<>().Method("Bonus", &Special::Bonus);
  m.Class<Tag>("Tag").Constructor<>();
  m.Enum<Suit>("Suit", {{"Clubs", Suit::Clubs}, {"Hearts", Suit::Hearts}});
  // Tools is opened twice, and the functions of both calls must end up in one table: the tests use
  // Join as well as Half.
  m.StaticClass("Tools").Function(
      "Join", [](const std::string& a, const std::string& b) { return a + "|" + b; });
  m.StaticClass("Tools").Function("Half", [](double x) { return x / 2; });
}

class BindingTest : public ::testing::Test {
 protected:
  // The baselines are taken after Start, so whatever binding and starting leave behind counts as
  // normal.
  BindingTest() : state(std::make_shared<ScriptLoader>()) {
    state.BindAll({"TestCounter"});
    state.Start();
    baseTop = lua_gettop(state.L());
    baseRefs = state.Core()->liveRefs;
  }
  // The body runs before the members are destroyed, so the state is still open when its stack is
  // measured.
  ~BindingTest() override {
    EXPECT_EQ(lua_gettop(state.L()), baseTop) << "the stack is not balanced";
  }
  // Uses EXPECT because gtest's ASSERT macros can only return from void functions; with no results
  // the failure is recorded and T{} stands in. A script error is not caught here and ends the
  // test.
  template <class T>
  T Eval(const std::string& code) {
    auto results = state.DoString(code);
    EXPECT_FALSE(results.empty());
    return results.empty() ? T{} : results[0].As<T>();
  }
  // The '=' makes Lua use the chunk name as it stands, so positions read "test:1:". Code that
  // raises nothing returns "no error", which then fails the caller's search and shows up in its
  // output.
  std::string ErrorOf(const std::string& code) {
    try {
      state.DoString(code, "=test");
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "no error";
  }
  State state;
  int baseTop = 0;
  std::size_t baseRefs = 0;
};

TEST_F(BindingTest, ConstructorsAndOverloadsAreChosenByCountAndType) {
  EXPECT_EQ(Eval<int>("return Counter.New().Value"), 0);
  EXPECT_EQ(Eval<int>("return Counter.New(5).Value"), 5);
  EXPECT_EQ(Eval<std::string>("return Counter.New(5, 'x').label"), "x");
  EXPECT_EQ(Eval<int>("local c = Counter.New(5) return c:Add(3)"), 8);
  EXPECT_EQ(Eval<std::string>("local c = Counter.New(1, 'a') return c:Add('b')"), "ab");
  // A table fits neither form of Add, so the message must list both with their script types.
  std::string error = ErrorOf("Counter.New(1):Add({})");
  EXPECT_NE(error.find("no form of Add"), std::string::npos) << error;
  EXPECT_NE(error.find("Add(int) -> int"), std::string::npos) << error;
  EXPECT_NE(error.find("Add(string) -> string"), std::string::npos) << error;
}

TEST_F(BindingTest, DefaultArgumentsFillTrailingParameters) {
  // The default supplies times = 1, giving 0 + 5 * 1; the next call passes 3 and gives 15.
  EXPECT_EQ(Eval<int>("return Counter.New(0):Step(5)"), 5);
  EXPECT_EQ(Eval<int>("return Counter.New(0):Step(5, 3)"), 15);
}

TEST_F(BindingTest, PropertiesReadAndWriteAndReadOnlyIsRefused) {
  // Doubled is computed at each read, so after the write it is 18, and 9 + 18 is 27.
  EXPECT_EQ(Eval<int>("local c = Counter.New(2) c.Value = 9 return c.Value + c.Doubled"), 27);
  // Clubs is 0 and the field starts at 2, so a 0 proves that the write arrived.
  EXPECT_EQ(Eval<int>("local c = Counter.New() c.suit = Suit.Clubs return c.suit"), 0);
  EXPECT_EQ(Eval<int>("return Counter.New().suit"), 2);
  std::string error = ErrorOf("Counter.New().Doubled = 1");
  EXPECT_NE(error.find("Counter has no settable member 'Doubled'"), std::string::npos) << error;
}

TEST_F(BindingTest, SeveralResultsBytesAndArrays) {
  auto results = state.DoString("local c = Counter.New(5) return c:TryTake(3)");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].As<bool>());
  EXPECT_EQ(results[1].As<int>(), 2);
  // The length is given because building a string from the literal alone would stop at the zero
  // after 'a'.
  EXPECT_EQ(Eval<std::string>("return Counter.New():Bytes()"), std::string("a\0b\xff", 4));
  // The doubled backslash leaves the escape for Lua to read, so the string holds x, zero, y, zero:
  // 4 bytes.
  EXPECT_EQ(Eval<int>("return Counter.New():CountBytes('x\\0y\\0')"), 4);
  EXPECT_EQ(Eval<int>("return Counter.New():Sum({1, 2, 3, 4})"), 10);
  // Checks length and last item in one number: 4 * 10 + 4.
  EXPECT_EQ(Eval<int>("local t = Counter.New():Range(4) return #t * 10 + t[4]"), 44);
}

TEST_F(BindingTest, LuaFunctionsBecomeCallbacksThatGoInertWhenTheStateCloses) {
  EXPECT_EQ(Eval<int>("local seen local c = Counter.New(6) c:OnChange(function(v) seen = v end) "
                      "c:Fire() return seen"),
            6);
  // A second state, so that it can be closed in mid-test while the fixture's destructor still has
  // an open one to measure.
  State other(std::make_shared<ScriptLoader>());
  std::function<void(int)> kept;
  {
    lua_State* L = other.L();
    other.DoString("function onChange(v) error('must not run') end");
    lua_getglobal(L, "onChange");
    kept = Convert<std::function<void(int)>>::Get(L, -1);
    lua_pop(L, 1);
  }
  // While the state is open the call reaches the Lua function and its error comes out. Without
  // this step the silent call after Close would prove nothing.
  EXPECT_THROW(kept(1), ScriptError);
  other.Close();
  EXPECT_NO_THROW(kept(1));  // inert: the function's state is gone
}

TEST_F(BindingTest, InheritedMembersStaticsEnumsAndStaticTables) {
  // The inherited Add makes the value 2, and Bonus adds 7.
  EXPECT_EQ(Eval<int>("local s = Special.New() s:Add(2) return s:Bonus() + s.Value"), 9);
  EXPECT_EQ(Eval<int>("return Counter.Twice(21)"), 42);
  EXPECT_EQ(Eval<int>("return Suit.Hearts"), 2);
  EXPECT_EQ(Eval<std::string>("return Tools.Join('a', 'b')"), "a|b");
  EXPECT_EQ(Eval<double>("return Tools.Half(3)"), 1.5);
}

TEST_F(BindingTest, HostExceptionsAndBadArgumentsBecomeScriptErrors) {
  std::string error = ErrorOf("Counter.New():Fail()");
  EXPECT_NE(error.find("counter broke"), std::string::npos) << error;
  EXPECT_NE(error.find("stack traceback"), std::string::npos) << error;
  error = ErrorOf("Counter.New():Step('x')");
  EXPECT_NE(error.find("int expected, got string"), std::string::npos) << error;
  // 1e12 is a number but does not fit an int, so it is refused for its range and not for its type.
  error = ErrorOf("Counter.New():Step(1e12)");
  EXPECT_NE(error.find("int in range"), std::string::npos) << error;
  // Called with a dot, so nil takes the object's place and 1 becomes the first real argument.
  error = ErrorOf("Counter.Step(nil, 1)");
  EXPECT_NE(error.find("Counter expected"), std::string::npos) << error;
  // and scripts may still catch them
  EXPECT_FALSE(Eval<bool>("return (pcall(function() Counter.New():Fail() end))"));
}

// A member called on an object of its own class takes a quicker way than one called on a
// derived class's object (or on anything else): both must read, accept and refuse alike.
TEST_F(BindingTest, MembersReadTheirArgumentsAlikeOnEveryObject) {
  struct Case {
    std::string expr;     // `c` is the object
    std::string outcome;  // the value as text, or "error: " and a part of the message
  };
  // Every run gets a new object, so values start from 0: Step('2', 3) gives 6. Fractions are cut
  // toward zero (-2.9 becomes -2), and 2^31 is one more than an int holds. 9007199254740993 is
  // 2^53 + 1, which a double cannot hold, so that text must be read as an integer. A nil or
  // missing bool reads as false, and a missing string as empty.
  const std::vector<Case> cases = {
      {"c:AddFraction(1.5)", "1.5"},
      {"c:AddFraction('2.5')", "2.5"},
      {"c:AddFraction(1, 'more')", "1"},
      {"c:AddFraction()",
       "error: test:1: bad argument #2 to 'AddFraction' (number expected, got no value)"},
      {"c:AddFraction({})", "error: (number expected, got table)"},
      {"c:AddFraction(Tag.New())", "error: (number expected, got Tag)"},
      {"c:Step(2)", "2"},
      {"c:Step('2', 3)", "6"},
      {"c:Step(nil)", "error: (int expected, got nil)"},
      {"c:Step(2, 'x')", "error: (int expected, got string)"},
      {"(function() c.Value = 7 return c.Value end)()", "7"},
      {"(function() c.Value = -2.9 return c.Value end)()", "-2"},
      {"(function() c.Value = '12' return c.Value end)()", "12"},
      // Numeric texts as Lua's own arithmetic reads them.
      {"(function() c.Value = '0x10' return c.Value end)()", "16"},
      {"(function() c.Value = ' 8 ' return c.Value end)()", "8"},
      {"(function() c.Value = 2^31 end)()", "error: (int in range expected, got number)"},
      {"(function() c.Value = 0/0 end)()", "error: (int in range expected, got number)"},
      {"(function() c.Value = '1e12' end)()", "error: (int in range expected, got string)"},
      {"(function() c.Value = 'seven' end)()", "error: (int expected, got string)"},
      {"(function() c.Value = nil end)()", "error: (int expected, got nil)"},
      {"(function() c.Value = true end)()", "error: (int expected, got boolean)"},
      {"c:Describe(true, 'x')", "!x0"},
      {"c:Describe(nil, 'x')", ".x0"},
      {"c:Describe(false)", ".0"},
      {"c:Describe(true, 5)", "!50"},
      {"c:Describe(1, 'x')", "error: (boolean expected, got number)"},
      {"c:Describe(true, {})", "error: (string expected, got table)"},
      {"c:Big('9007199254740993')", "9007199254740993"},
      {"c:Big(2^53 + 2)", "9007199254740994"},
      {"c:Big(-2^63)", "-9223372036854775808"},
      {"c:Big(2^63)", "error: (long in range expected, got number)"},
      {"c.Doubled", "0"},
      {"c:Fail()", "error: test:1: counter broke"},
  };
  for (const Case& c : cases) {
    std::string seen[2];
    for (int i = 0; i < 2; ++i) {
      // The expression sits inside tostring(...), where a statement cannot stand; that is why the
      // assignments in the table are wrapped in functions that are called on the spot.
      const std::string code = std::string("local c = ") + (i == 0 ? "Counter" : "Special") +
                               ".New() return tostring(" + c.expr + ")";
      try {
        auto results = state.DoString(code, "=test");
        seen[i] = results.empty() ? "nothing" : results[0].As<std::string>();
      } catch (const ScriptError& e) {
        // The prefix keeps a raised message from passing for a returned value.
        seen[i] = std::string("error: ") + e.what();
      }
    }
    if (c.outcome.starts_with("error: ")) {
      EXPECT_TRUE(seen[0].starts_with("error: ")) << c.expr << "\n" << seen[0];
      // Skips the 7 characters of "error: " and looks for the rest anywhere in the message, so a
      // case may give just the part that matters.
      EXPECT_NE(seen[0].find(c.outcome.substr(7)), std::string::npos) << c.expr << "\n" << seen[0];
      // The same message up to the traceback, which shows the different objects' paths.
      EXPECT_EQ(seen[0].substr(0, seen[0].find("stack traceback")),
                seen[1].substr(0, seen[1].find("stack traceback")))
          << c.expr;
    } else {
      EXPECT_EQ(seen[0], c.outcome) << c.expr;
      EXPECT_EQ(seen[1], c.outcome) << c.expr;
    }
  }
}

// What a member refuses as its object: anything that is not a live object of its class.
TEST_F(BindingTest, MembersRefuseEveryOtherObject) {
  // newproxy(true) makes a userdata with a metatable of its own, and newproxy() one without. The
  // fakes are plain tables that borrow the real metatable, so having it is not enough to be
  // accepted.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Counter.Step(nil, 1)", "bad argument #1 to 'Step' (Counter expected, got nil)"},
      {"Counter.AddFraction(Tag.New(), 1)", "(Counter expected, got Tag)"},
      {"Counter.AddFraction(newproxy(true), 1)", "(Counter expected, got userdata)"},
      {"Counter.AddFraction(Counter, 1)", "(Counter expected, got table)"},
      // A table given the box metatable holds no object.
      {"local fake = setmetatable({}, getmetatable(Counter.New())) fake:AddFraction(1)",
       "(Counter expected, got table)"},
      {"local fake = setmetatable({}, getmetatable(Counter.New())) return fake.Doubled",
       "(Counter expected, got table)"},
      {"local fake = setmetatable({}, getmetatable(Counter.New())) fake.Value = 1",
       "(Counter expected, got table)"},
      {"debug.setmetatable(newproxy(), getmetatable(Counter.New()))",
       "the metatable of a host object cannot be given to another value"},
  };
  for (const auto& [code, message] : cases) {
    const std::string error = ErrorOf(code);
    EXPECT_NE(error.find(message), std::string::npos) << code << "\n" << error;
    // The refusal must point at the script's own line, whichever way the member was reached.
    EXPECT_NE(error.find("test:1:"), std::string::npos) << code << "\n" << error;
  }
}

TEST_F(BindingTest, ObjectsPassedBackAreTheSameObject) {
  // rawequal skips any __eq, so two objects that merely compare equal would not pass.
  EXPECT_TRUE(Eval<bool>("local c = Counter.New() local t = {c} return rawequal(t[1], c)"));
  auto counter = std::make_shared<Counter>(4);
  lua_State* L = state.L();
  // The box shares ownership with the local pointer. lua_setglobal pops it, which leaves the
  // global as the one thing in Lua that holds it.
  PushShared(L, counter);
  lua_setglobal(L, "shared");
  state.DoString("shared:Add(1)");
  EXPECT_EQ(counter->Value(), 5);
  state.DoString("shared = nil");
  // Clearing the global only makes the box unreachable; its share is given up when the collector
  // finalises it.
  state.Collect();
  EXPECT_EQ(counter.use_count(), 1) << "Lua let go of its share";
}

TEST_F(BindingTest, ReferencesAreReleasedAndInertAfterClose) {
  {
    Function f = state.GetFunction("Tools.Join");
    ASSERT_TRUE(f.Valid());
    EXPECT_EQ(f.Invoke<std::string>("x", "y"), "x|y");
    Function copy = f;
    // The copy takes a registry reference of its own, hence two more than the baseline. Both must
    // be gone when the block ends.
    EXPECT_EQ(state.Core()->liveRefs, baseRefs + 2);
  }
  EXPECT_EQ(state.Core()->liveRefs, baseRefs) << "a registry reference leaked";
  State other(std::make_shared<ScriptLoader>());
  // The vector of results dies at the end of this statement, so the Table has to keep its value
  // alive by itself.
  Table kept = other.DoString("return {a = 1}")[0].As<Table>();
  EXPECT_EQ(kept.Get("a").As<int>(), 1);
  other.Close();
  // After Close the handle reports itself invalid and reads give nil instead of touching the
  // closed state.
  EXPECT_FALSE(kept.Valid());
  EXPECT_TRUE(kept.Get("a").IsNil());
}

}  // namespace
}  // namespace quill::lua
