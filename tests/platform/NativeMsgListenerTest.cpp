// Activity messages reach the game scripts' OnNativeMsgGet under the ids the scripts know.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "host/LuaManager.h"
#include "platform/NativeMsgListener.h"
#include "startup/GameMgr.h"
#include "util/GameUtilsDevice.h"

namespace quill::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets its own World, a temporary folder with the Lua scripts, and a listener on the
// object that messages are addressed to. A test sends messages with Send, steps the loop, and then
// reads what the scripts saw with Received.
class NativeMsgListenerTest : public ::testing::Test {
 protected:
  // The order matters: the scripts and both data paths must be in place before GameMgr's first
  // frame, because that frame runs Main.lua. StartGame is left to the tests, so that one of them
  // can send messages before it.
  void SetUp() override {
    // The game's scripts live where the hot update puts them.
    const fs::path scripts = folder_.path() / "Downloads" / "StreamingAssets" / "lua";
    fs::create_directories(scripts);
    fs::copy(fs::path(QUILL_TEST_DATA_DIR) / "fixtures" / "lua", scripts,
             fs::copy_options::recursive);
    world_.application().persistentDataPath = folder_.path().string();
    world_.application().dataPath = (folder_.path() / "package").string();
    // Messages find their receiver by object name, so the object is created under kObjectName, the
    // same name that Send posts to.
    listener_ = engine::GameObject::Create(std::string(NativeMsgListener::kObjectName))
                    ->AddComponent<NativeMsgListener>();
    startup::GameMgr::Instance();
    world_.loop().Step();  // GameMgr's first frame runs Main.lua
  }

  // Posts by object and method name, as the platform side would. The tests step the loop before
  // they look at the outcome.
  void Send(const char* method, const char* text) {
    world_.PostMessage(std::string(NativeMsgListener::kObjectName), method, text);
  }

  // Joins the scripts' global table `received` with semicolons, in the order of arrival. A table
  // that does not exist yet counts as empty, so "nothing forwarded" reads as "" instead of raising
  // a Lua error.
  std::string Received() {
    auto result = host::LuaManager::Instance()->GetLuaState()->DoString(
        "return table.concat(received or {}, ';')");
    return result.empty() ? "" : result[0].As<std::string>();
  }

  test::TempFolder folder_;
  // Declared after folder_, so it is destroyed before it: members go in reverse order, and the
  // world's paths point into that folder.
  engine::World world_;
  // Not deleted here; the component belongs to the object it was added to.
  NativeMsgListener* listener_ = nullptr;
};

TEST_F(NativeMsgListenerTest, ForwardsEachMessageUnderItsScriptId) {
  startup::GameMgr::Instance()->StartGame(false);
  engine::LogCapture log;
  const struct {
    const char* method;
    const char* text;
  } messages[] = {
      {"IStoreReqProductListSucc", "[\"gold_6\"]"},
      {"IStoreProductIdRet", "gold_6"},
      {"IStoreReqProductSucc", "receipt-1"},
      {"IStoreHandleLostOrder", "order-9"},
      {"IStoreReqProductFailed", "cancelled"},
      {"WXReqProductSucc", "wx-ok"},
      {"WXReqProductFailed", "wx-no"},
      {"SetIntentParam", "room=3"},
      {"OnRequestPermissionsResult", "CAMERA,0"},
  };
  for (const auto& m : messages) Send(m.method, m.text);
  world_.loop().Step();

  // Nine messages go out and eight come back, in sending order. The missing one is
  // IStoreProductIdRet, which the listener stores. Most names change on the way, for example
  // IStoreReqProductSucc becomes ApplePaySuccess, while SetIntentParam and
  // OnRequestPermissionsResult keep theirs.
  EXPECT_EQ(Received(),
            "ApplePayGetProductsSucc=[\"gold_6\"];ApplePaySuccess=receipt-1;"
            "ApplePayHandleLostOrder=order-9;"
            "ApplePayFailed=cancelled;WXPaySucc=wx-ok;WXPayFailed=wx-no;SetIntentParam=room=3;"
            "OnRequestPermissionsResult=CAMERA,0");
  EXPECT_EQ(listener_->currentProduct(), "gold_6");  // kept, never forwarded
  for (const char* line : {"ApplePayGetProductsSucc:[\"gold_6\"]", "IStoreProductIdRet:gold_6",
                           "ApplePayFailed:cancelled", "WXPaySucc:wx-ok", "WXPayFailed:wx-no",
                           "SetIntentParam:room=3"}) {
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, line)) << line << "\n" << log.Text();
  }
}

// Two of the three messages leave a value behind in C++, in IntentParam and currentProduct. The
// third has nothing but the forwarding, so it leaves no trace.
TEST_F(NativeMsgListenerTest, BeforeTheGameStartsOnlyTheStoredTextsSurvive) {
  Send("SetIntentParam", "invite=77");
  Send("IStoreProductIdRet", "diamond_30");
  Send("WXReqProductSucc", "lost");
  world_.loop().Step();
  EXPECT_EQ(startup::GameMgr::Instance()->IntentParam, "invite=77");
  EXPECT_EQ(listener_->currentProduct(), "diamond_30");

  startup::GameMgr::Instance()->StartGame(false);
  EXPECT_EQ(Received(), "");  // the forwarded messages themselves were dropped
  // After the start the same message does both: it reaches the script and replaces the stored
  // invite=77.
  Send("SetIntentParam", "invite=78");
  world_.loop().Step();
  EXPECT_EQ(Received(), "SetIntentParam=invite=78");
  EXPECT_EQ(startup::GameMgr::Instance()->IntentParam, "invite=78");
}

TEST_F(NativeMsgListenerTest, AMethodTheListenerLacksIsDroppedWithALogLine) {
  startup::GameMgr::Instance()->StartGame(false);
  engine::LogCapture log;
  // Two different misses: here the object exists but has no such method, and in the next line the
  // object itself does not exist. Each has to leave a warning that carries the unknown name.
  Send("IStoreReqProductListFailed", "x");
  world_.PostMessage("NoSuchObject", "SetIntentParam", "y");
  world_.loop().Step();
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(startup::GameMgr::Instance()->IntentParam, "");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "IStoreReqProductListFailed")) << log.Text();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NoSuchObject")) << log.Text();
}

TEST_F(NativeMsgListenerTest, TheMachineIdFollowsTheDeviceIdentifier) {
  EXPECT_EQ(util::GameUtilsDevice::GetMachineID(),
            "46b421ba1fc4d1ff123480f5510eb88e");  // MD5 of "EEEEEEEEE"
  // The identifier set here is what GetIMEI returns from now on, and the machine id must change
  // with it, so it cannot be computed once and kept.
  startup::GameMgr::Instance()->GetAndroidOAID("oaid-42");
  EXPECT_EQ(util::GameUtilsDevice::GetIMEI(), "oaid-42");
  EXPECT_EQ(util::GameUtilsDevice::GetMachineID(), "e22322a2aaf15ec3872807efc884fe93");
}

}  // namespace
}  // namespace quill::platform
