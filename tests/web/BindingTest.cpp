// WebSocketComponent through a real Lua state: properties, calls, and the errors scripts
// see for refused arguments.
#include <gtest/gtest.h>

#include "WebFixture.h"
#include "lua/Bind.h"
#include "lua/ScriptError.h"
#include "lua/State.h"

namespace quill::web {
namespace {

// Adds a Lua state on top of the web fixture. The state is created after the base SetUp and
// released before the base TearDown, so it does not outlive what the fixture provides.
class WebBindingTest : public test::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    state_ = std::make_unique<lua::State>(std::make_shared<lua::ScriptLoader>());
    state_->BindAll({"WebSocketComponent"});
    state_->Start();
  }
  void TearDown() override {
    state_.reset();
    WebFixture::TearDown();
  }
  std::string Eval(const std::string& code) {
    auto results = state_->DoString(code);
    return results.empty() ? std::string("<none>") : results[0].As<std::string>();
  }
  std::unique_ptr<lua::State> state_;
};

TEST_F(WebBindingTest, ScriptsReachTheCallsAndProperties) {
  // The answer is set up before the script sends its request.
  Answer(200, R"({"ret":0})");
  EXPECT_EQ(Eval(R"(
    local w = WebSocketComponent.Instance
    w.url = "http://127.0.0.1:1/"
    w.relogin = true
    w:GetActivity(7, "A1")
    return tostring(w.relogin) .. " " .. w.url .. " [" .. w.ServerPbKey .. "]"
  )"),
            "true http://127.0.0.1:1/ []");
  // The request and its delivery are checked only after these frames have run. The command id 7
  // comes back with the delivery and is not part of the requested address.
  Frames(2);
  ASSERT_EQ(requested_.size(), 1u);
  EXPECT_EQ(requested_[0], "http://127.0.0.1:1/api/Main/Activity?channel=A1");
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].cmdId, 7);
  Eval(R"(WebSocketComponent.Instance:SetReFreshToken("rt-lua"))");
  EXPECT_EQ(Eval("return WebSocketComponent.Instance:GetReFreshToken()"), "rt-lua");
}

TEST_F(WebBindingTest, AFeedbackWithABadNumberIsAScriptError) {
  try {
    // Lua drops the leading @ of a chunk name and reports the rest as the file, which gives the
    // "feedback.lua:1" expected below.
    state_->DoString(R"(WebSocketComponent.Instance:SendFeedback(1, "12x", "t", "2"))",
                     "@feedback.lua");
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("feedback.lua:1"), std::string::npos) << "[" << what << "]";
    EXPECT_NE(what.find("playerid must be a decimal 32-bit integer"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace quill::web
