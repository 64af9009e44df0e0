// The scripts' frame-stepped waits as the script host runs them: which frame and phase each
// wait ends in, the order of coroutines whose waits end together, stopping during a frame,
// errors, game time against real time, and the host's component turning off.
#include "HostFixture.h"
#include "host/LuaManager.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

// Scripts append short notes to a Lua table as they pass their waits, and a test compares the
// joined notes with the exact text expected. Most notes carry the frame number counted from the
// start of the script, so one string shows both order and timing. Run sets up the helpers and
// executes the script up to its first waits, Step then plays frames, and Log reads the result. The
// tables and functions live in the state's globals, so several Run calls in one test add to the
// same log.
class ScriptWaitsTest : public HostFixture {
 protected:
  void SetUp() override { host::LuaManager::Instance()->InitStart(); }
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  void Run(const std::string& code) {
    State().DoString(
        "log = log or {} function note(s) log[#log + 1] = s end\n"
        "base = Time.frameCount function now() return Time.frameCount - base end " +
            code,
        "=waits");
  }
  std::string Log() {
    return State().DoString("return table.concat(log, ' ')")[0].As<std::string>();
  }
};

TEST_F(ScriptWaitsTest, WaitsEndInTheirFrameAndPhaseInTheOrderTheyBegan) {
  struct Case {
    const char* name;
    const char* script;
    int frames;
    const char* log;
  };
  // Waits that end together resume in the order they began: "two@2" comes before "s2" because its
  // wait began in frame 0 and the other in frame 1. Seconds become whole frames of 1/30 s, rounded
  // up: 0.1 s ends in frame 3, 0.05 s is 1.5 frames and takes 2 more, to frame 5, and 0.1 s of
  // real time ends in frame 8. In the refused case the step(3) begun in frame 1 must end in frame
  // 4; a wait left over from the failed sort would have resumed it in frame 2.
  const Case cases[] = {
      {"waits ending together resume in the order they began",
       "for i = 1, 3 do coroutine.start(function() coroutine.step() note(i .. '@' .. "
       "now()) end) end\n"
       "coroutine.start(function() coroutine.wait(0) note('w@' .. now()) end)\n"
       "coroutine.start(function() coroutine.step() note('4@' .. now()) end)",
       2, "1@1 2@1 3@1 w@1 4@1"},
      {"a wait begun while waits end comes after every wait begun before it",
       "coroutine.start(function() for i = 1, 3 do coroutine.step() note('s' .. now()) "
       "end end)\n"
       "coroutine.start(function() coroutine.step(2) note('two@' .. now()) "
       "coroutine.step(3) note('three@' .. now()) end)",
       6, "s1 two@2 s2 s3 three@5"},
      {"the end of the frame, and the next one's when waited for at an end",
       "coroutine.start(function() coroutine.waitforendofframe() note('e' .. now()) "
       "coroutine.waitforendofframe() note('e' .. now()) coroutine.step() "
       "note('s' .. now()) coroutine.waitforendofframe() note('e' .. "
       "now()) end)",
       5, "e1 e2 s3 e3"},
      {"seconds of game time (three frames of 1/30 s), fractions of frames round up",
       "coroutine.start(function() coroutine.wait(0.1) note('a' .. now()) "
       "coroutine.wait(0.05) note('b' .. now()) coroutine.waitrealtime(0.1) "
       "note('c' .. now()) end)",
       12, "a3 b5 c8"},
      {"game time stands still with timeScale 0, real time goes on",
       "Time.timeScale = 0\n"
       "coroutine.start(function() coroutine.wait(0.05) note('game' .. now()) end)\n"
       "coroutine.start(function() coroutine.waitrealtime(0.05) note('real' .. now()) "
       "end)",
       10, "real2"},
      {"a coroutine stopped while waits end does not run; one that stops itself runs on until "
       "its next wait",
       "local b\n"
       "coroutine.start(function() coroutine.step() note('a') coroutine.stop(b) "
       "coroutine.stop(b) end)\n"
       "b = coroutine.start(function() coroutine.step() note('b') end)\n"
       "coroutine.start(function() coroutine.step() note('c') coroutine.stop(coroutine.running()) "
       "note('c goes on') coroutine.step() note('c again') end)\n"
       "local d = coroutine.start(function() coroutine.wait(0.2) note('d') end)\n"
       "coroutine.stop(d) coroutine.stop(nil)",
       10, "a c c goes on"},
      {"the same function started twice runs twice",
       "local function twice() coroutine.step() note('t' .. now()) end\n"
       "coroutine.start(twice) coroutine.start(twice)",
       2, "t1 t1"},
      {"arguments reach the function, and a coroutine that never waits just runs",
       "coroutine.start(function(a, b, c) note(a .. b .. tostring(c)) coroutine.step() "
       "note('after') end, 'x', 'y', nil)\n"
       "coroutine.start(function(...) note(select('#', ...)) end, 1, nil, 3, nil)",
       1, "xynil 4 after"},
      {"a coroutine that a waiting one resumes itself, or through coroutine.wrap, waits on its "
       "own",
       "local inner = coroutine.create(function() note('in0@' .. now()) coroutine.step() "
       "note('in1@' .. now()) coroutine.step() note('in2@' .. now()) end)\n"
       "local wrapped = coroutine.wrap(function() note('w0@' .. now()) coroutine.step() "
       "note('w1@' .. now()) end)\n"
       "coroutine.start(function() coroutine.step() note('out1@' .. now()) "
       "coroutine.resume(inner) wrapped() note('back@' .. now()) coroutine.step() "
       "note('out2@' .. now()) end)",
       5, "out1@1 in0@1 w0@1 back@1 in1@2 w1@2 out2@2 in2@3"},
      {"a coroutine started while waits end",
       "coroutine.start(function() coroutine.step() coroutine.start(function() "
       "note('n0@' .. now()) coroutine.wait(0) note('n1@' .. now()) end) coroutine.step() "
       "note('o@' .. now()) end)",
       4, "n0@1 n1@2 o@2"},
      {"a wait refused below a C call leaves no wait behind",
       "coroutine.start(function() coroutine.step() local ok, err = pcall(table.sort, {3, 2, 1}, "
       "function(a, b) coroutine.step() return a < b end) note(err:find('C%-call') and "
       "'refused' or err) coroutine.step(3) note('on@' .. now()) end)",
       6, "refused on@4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log, which Run would otherwise keep, and drops notes written while the previous
    // case was running out.
    State().DoString("log = {} Time.timeScale = 1");
    Run(c.script);
    Step(c.frames);
    EXPECT_EQ(Log(), c.log);
    // Let every wait of the case end before the next one counts frames.
    State().DoString("Time.timeScale = 1");
    Step(30);
  }
}

// The failing coroutine stands between two healthy ones whose waits end in the same frame, so
// "before after" shows that its error stopped neither the resuming nor its order.
TEST_F(ScriptWaitsTest, AnErrorAfterAWaitNamesItsLineAndTheOthersGoOn) {
  Run("coroutine.start(function() coroutine.step() note('before') end)\n"
      "coroutine.start(function()\n  coroutine.step()\n  local x = nil + 1\nend)\n"
      "coroutine.start(function() coroutine.step() note('after') end)");
  Step(1);
  EXPECT_EQ(Log(), "before after");
  // The bad line is the fourth of the script, and the helper line in front makes it 5.
  EXPECT_TRUE(Logged(LogLevel::Error, "coroutine: waits:5: attempt to perform arithmetic"))
      << log->Text();
}

// Goes through the host being on, off and on again. Waits of both kinds begun before the switch
// are dropped, not paused, so "old" and "old end" must not appear even after the host is back on.
TEST_F(ScriptWaitsTest, TurningTheHostOffEndsEveryWaitAndLaterWaitsWorkAgain) {
  host::LuaManager* manager = host::LuaManager::Instance();
  Run("coroutine.start(function() coroutine.step() note('old') end)\n"
      "coroutine.start(function() coroutine.waitforendofframe() note('old end') end)");
  manager->SetEnabled(false);
  Step(3);
  // A coroutine can still be started while the host is off and runs up to its first wait. That
  // wait is lost, so "never" stays out of the log after the host returns.
  Run("coroutine.start(function() note('started while off') coroutine.step() note('never') "
      "end)");
  Step(3);
  manager->SetEnabled(true);
  Step(3);
  // New waits must work on the same state, both the step and the one for the end of a frame, so
  // the switch leaves no lasting damage to either.
  Run("coroutine.start(function() coroutine.step() note('new') coroutine.waitforendofframe() "
      "note('new end') end)");
  Step(2);
  EXPECT_EQ(Log(), "started while off new new end");
}

}  // namespace
}  // namespace quill::testing
