// GameUtils.NewHttpRequest: a request scripts configure, send and may drop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LocalServers.h"
#include "Pump.h"
#include "engine/runtime/World.h"
#include "lua/ScriptLoader.h"
#include "lua/State.h"
#include "transport/ScriptHttpRequests.h"

namespace quill::util {
namespace {

// Runs Lua scripts against a local server. Callbacks leave their outcome in the global table
// results, where Run waits for it. The script state is declared last and so is destroyed first,
// while the server and the world still exist.
class NewHttpRequestTest : public ::testing::Test {
 protected:
  NewHttpRequestTest() : state_(std::make_shared<lua::ScriptLoader>()) {
    state_.BindAll({"GameUtilsHttp", "HTTPRequest"});
    state_.Start();
    state_.DoString("BASE = '" + faults_.Url("") + "'; results = {}");
  }
  // Runs the script, then pumps frames until the Lua expression in result is no longer nil and
  // returns it as text. If that never happens the expectation fails and "nil" comes back, so a
  // test must write its result even on failure.
  std::string Run(const std::string& script, const std::string& result) {
    state_.DoString(script);
    const auto done = [&] {
      return state_.DoString("return " + result + " ~= nil").at(0).As<bool>();
    };
    EXPECT_TRUE(test::PumpUntil(world_, done)) << script;
    return state_.DoString("return tostring(" + result + ")").at(0).As<std::string>();
  }

  engine::World world_;
  test::FaultServer faults_;
  lua::State state_;
};

TEST_F(NewHttpRequestTest, ASentAndDroppedRequestStillReportsItsStatusAndBody) {
  // The script drops its only reference and collects garbage before the first frame is pumped, so
  // the request must be kept alive by something other than the Lua variable until its callback has
  // run.
  const std::string seen = Run(R"(
    local r = GameUtils.NewHttpRequest(BASE .. "/echo", function(status, body, err)
      results.a = status .. "|" .. err .. "|" .. body
    end)
    r:SetMethod("POST")
    r:SetHeader("X-From", "script")
    r:SetBody("a\0b")
    r:SetTimeout(20)
    assert(r.State == "Initial")
    r:Send()
    r = nil
    collectgarbage(); collectgarbage()
  )",
                               "results.a");
  // Searching backwards from position 0 tests for a prefix. Nothing between the two bars means an
  // empty error text.
  EXPECT_EQ(seen.rfind("200||POST /echo ", 0), 0u) << seen;
  EXPECT_NE(seen.find("X-From: script"), std::string::npos);
  // The length keeps the NUL in the middle, which shows the body isn't cut there.
  EXPECT_NE(seen.find(std::string("a\0b", 3)), std::string::npos);
  EXPECT_EQ(transport::ScriptHttpRequests::Instance().RunningCount(), 0u);
}

TEST_F(NewHttpRequestTest, FailuresAndStatusesReachTheCallback) {
  // A 404 is an answer, not a failure: the status is passed on and the error stays empty. A
  // timeout has no answer and gives status 0 with a text.
  EXPECT_EQ(Run(R"(GameUtils.NewHttpRequest(BASE .. "/status/404", function(s, b, e)
                   results.b = s .. "|" .. e end):Send())",
                "results.b"),
            "404|");
  EXPECT_EQ(Run(R"(local r = GameUtils.NewHttpRequest(BASE .. "/silent", function(s, b, e)
                   results.c = s .. "|" .. e end)
                   r:SetTimeout(0.2); r:Send())",
                "results.c")
                .rfind("0|timed out", 0),
            0u);
  // An unsupported scheme doesn't raise in the script; the reason arrives through the callback.
  EXPECT_NE(Run(R"(GameUtils.NewHttpRequest("ftp://x/", function(s, b, e)
                   results.d = e end):Send())",
                "results.d")
                .find("accepted: http, https, ws, wss"),
            std::string::npos);
}

TEST_F(NewHttpRequestTest, RefusedCallsSayWhatWouldBeAccepted) {
  try {
    // A wrong method raises at the call itself, before anything is sent. The '=' makes Lua use the
    // chunk name as it stands, so the message can point to the script.
    state_.DoString(R"(GameUtils.NewHttpRequest(BASE, nil):SetMethod("BREW"))", "=probe.lua");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("accepted: GET, POST, PUT, DELETE, HEAD"),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("probe.lua"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quill::util

namespace quill::util {
namespace {

TEST(ScriptHttpRequestLifetimeTest, ARequestThatOutlivesItsWorldReportsNothing) {
  test::FaultServer faults;
  bool called = false;
  std::shared_ptr<transport::HttpRequest> request;
  {
    engine::World world;
    // The callback refers to a flag declared outside the world's scope, so a late call would still
    // be seen.
    request = transport::ScriptHttpRequests::Instance().Make(
        faults.Url("/silent"), [&](int, std::vector<std::uint8_t>, std::string) { called = true; });
    transport::ScriptHttpRequests::Instance().Send(*request);
    test::PumpFrames(world, 3);
  }
  // The world is gone, but the shared pointer keeps the request, so its final state can be read.
  EXPECT_EQ(request->state(), transport::HttpRequestState::Aborted);
  // Released before the check, so a callback made on destruction would count too.
  request.reset();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quill::util
