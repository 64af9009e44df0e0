// Vendor log-in and pay answers from a scenario file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "platform/ActivityScenario.h"
#include "platform/DesktopActivity.h"

namespace quill::platform {
namespace {

// Scenario data shared by the parsing tests and the engine test below. Each method under "answers"
// holds a list of answers, and each answer is itself a list of messages, so WXLogin has three
// answers of one message while StartPay has one answer of two. A message's text may be a string,
// an object or left out, and {argN} tokens count the call's arguments from zero.
constexpr const char* kLoginPaths = R"({
  "comment": "cancel first, then fail, then succeed for good",
  "answers": {
    "WXLogin": [
      [{"object": "WXHelper", "method": "WXLoginCancel", "text": ""}],
      [{"object": "WXHelper", "method": "WXLoginFailed", "text": "-4"}],
      [{"object": "WXHelper", "method": "WXLoginSuccess", "text": "code-1"}]
    ],
    "StartPay": [
      [{"object": "HWHelper", "method": "LoginSuccess", "text": {"recharge": "{arg1}", "type": "{arg2}", "x": "{arg9}"}},
       {"object": "NativeMsgListener", "method": "WXReqProductSucc"}]
    ]
  }
})";

// NextAnswer advances a position kept in the scenario, so the order of calls decides the result.
// With three WXLogin answers, calls 1 and 2 give cancel and failed, and calls 3 to 5 all give
// success.
TEST(ActivityScenario, EachCallTakesTheNextAnswerAndTheLastRepeats) {
  ActivityScenario scenario = ActivityScenario::Parse(kLoginPaths);
  std::vector<std::string> methods;
  for (int call = 0; call < 5; ++call) {
    const auto answer = scenario.NextAnswer("WXLogin", {});
    ASSERT_EQ(answer.size(), 1u);
    methods.push_back(answer[0].method);
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"WXLoginCancel", "WXLoginFailed", "WXLoginSuccess",
                                               "WXLoginSuccess", "WXLoginSuccess"}));
  // A method the scenario does not list gives an empty answer, not an exception.
  EXPECT_TRUE(scenario.NextAnswer("LoginHW", {}).empty());
}

TEST(ActivityScenario, TextsTakeTheCallsArguments) {
  ActivityScenario scenario = ActivityScenario::Parse(kLoginPaths);
  const std::vector<ActivityArgument> arguments = {std::string("http://pay"),
                                                   std::string("{arg0}R-77"), 2, std::string("p1")};
  // {arg1} and {arg2} pick the second and third arguments, and the int 2 ends up as the string
  // "2". Only four arguments are passed, so {arg9} has nothing to take and stays literal.
  const auto answer = scenario.NextAnswer("StartPay", arguments);
  ASSERT_EQ(answer.size(), 2u);
  // An object text is sent as compact JSON; an argument that looks like a token stays as it is.
  EXPECT_EQ(answer[0].text, R"({"recharge":"{arg0}R-77","type":"2","x":"{arg9}"})");
  // The message has no "text" key in the scenario, which reads as an empty string.
  EXPECT_EQ(answer[1], (ActivityMessage{"NativeMsgListener", "WXReqProductSucc", ""}));
}

// Each fault is a fragment looked up in the exception text, so the wording around it may change
// but the fragment must remain. Nested faults are expected to name their place, such as
// answers.WXLogin.
TEST(ActivityScenario, MalformedScenariosNameTheirFault) {
  const struct {
    const char* json;
    const char* fault;
  } cases[] = {
      {"[1]", "must be a JSON object"},
      {"{", "not valid JSON"},
      {R"({"answers": []})", "\"answers\" must be an object"},
      {R"({"answers": {"WXLogin": []}})", "answers.WXLogin"},
      {R"({"answers": {"WXLogin": [{"object": "a"}]}})", "an array of messages"},
      {R"({"answers": {"WXLogin": [[{"method": "m"}]]}})", "\"object\""},
      {R"({"answers": {"WXLogin": [[{"object": "o", "method": ""}]]}})", "\"method\""},
      {R"({"start": {"object": "o"}})", "start"},
      {R"({"start": [7]})", "a message must be an object"},
  };
  for (const auto& c : cases) {
    try {
      ActivityScenario::Parse(c.json);
      // Records a failure without leaving the loop, so one wrongly accepted case does not hide the
      // others. Only std::invalid_argument is caught here; another exception type would end the
      // whole test.
      ADD_FAILURE() << c.json << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos)
          << c.json << ": " << e.what();
    }
  }
}

// Parse throws on bad input, whereas Load turns the failure into a logged error and a scenario
// without answers. The three paths cover wrong content, a file ten bytes over the size limit and
// an absent file, hence exactly three errors.
TEST(ActivityScenario, AnUnusableFileIsLoggedAndAnswersNothing) {
  engine::World world;
  engine::LogCapture log;
  test::TempFolder folder;
  const std::string broken = folder.Write("broken.json", R"({"answers": {"WXLogin": "yes"}})");
  const std::string huge =
      folder.Write("huge.json", std::string(ActivityScenario::kMaxFileBytes + 10, ' '));
  for (const std::string& path : {broken, huge, folder.File("missing.json")}) {
    ActivityScenario scenario = ActivityScenario::Load(path);
    EXPECT_FALSE(scenario.Answers("WXLogin")) << path;
    EXPECT_TRUE(scenario.StartMessages().empty());
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "vendor calls get no answers"), 3u) << log.Text();
}

TEST(ActivityScenario, DrivesTheLogInPathsThroughTheEngine) {
  engine::World world;
  test::TempFolder folder;
  DesktopActivity::Config config;
  config.clipboard = DesktopActivity::ClipboardKind::Memory;
  config.scenarioPath = folder.Write("scenario.json", kLoginPaths);
  DesktopActivity activity(config);
  // The object name must match the "object" of the scenario's messages, and the vector lists the
  // methods this recorder takes.
  auto* wx = engine::GameObject::Create("WXHelper")
                 ->AddComponent<test::MessageRecorder>(
                     std::vector<std::string>{"WXLoginSuccess", "WXLoginFailed", "WXLoginCancel"});

  activity.Call("WXLogin");
  EXPECT_TRUE(wx->received.empty()) << "messages wait for the next frame";
  world.loop().Step();
  // Two calls within one frame take two successive answers, and the single Step after them
  // delivers both in call order.
  activity.Call("WXLogin");
  activity.Call("WXLogin");
  world.loop().Step();
  ASSERT_EQ(wx->received.size(), 3u);
  EXPECT_EQ(wx->received[0].method, "WXLoginCancel");
  EXPECT_EQ(wx->received[1], (ActivityMessage{"WXHelper", "WXLoginFailed", "-4"}));
  EXPECT_EQ(wx->received[2], (ActivityMessage{"WXHelper", "WXLoginSuccess", "code-1"}));
}

// The default config names no scenario file, so the call itself succeeds and only the warning
// tells that nothing will come back.
TEST(ActivityScenario, AVendorCallWithoutAnAnswerIsLogged) {
  engine::World world;
  engine::LogCapture log;
  DesktopActivity activity(DesktopActivity::Config{});
  activity.Call("LoginHW", {std::string("http://pay.example")});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no scenario answer for LoginHW"))
      << log.Text();
}

}  // namespace
}  // namespace quill::platform
