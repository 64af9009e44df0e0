#pragma once
// A World with a WebSocketComponent whose hooks record what reaches the scripts, the
// message box, the overlay and the browser; its refresh token lives in a folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "OperatorService.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "host/Settings.h"
#include "web/WebHooks.h"
#include "web/WebSocketComponent.h"

namespace quill::test {

struct Delivered {
  int cmdId;
  std::string text;
};

class WebFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tokenDir_ = std::filesystem::temp_directory_path() /
                ("quill-web-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    host::Settings::Instance().LoadText(
        R"({"web": {"tokenKeyring": false, "tokenFolder": ")" + tokenDir_.string() + R"("}})",
        "test");
    auto& hooks = web::WebHooks::Current();
    hooks.dispatchWeb = [this](int cmdId, const std::string& text) {
      delivered_.push_back({cmdId, text});
    };
    hooks.dispatchPacket = [this](net::PacketInfo& p) {
      packets_.push_back(p);
      packetFrames_.push_back(world_.time().frameCount);
    };
    hooks.showMessageBox = [this](const std::string& text) { boxes_.push_back(text); };
    hooks.closeWaitOverlay = [this] { ++overlayClosed_; };
    hooks.hasNetwork = [this] { return network_; };
    hooks.machineCode = [] { return std::string("oaid-1"); };
    hooks.openUrl = [this](const std::string& u) { opened_.push_back(u); };
    web_ = web::WebSocketComponent::Instance();
  }
  void TearDown() override { std::filesystem::remove_all(tokenDir_); }

  // A sender that answers every request with `status` and `body`, and records the URLs.
  void Answer(long status, std::string body) {
    web_->SetHttpSend([this, status, body](const web::WebHttpCall& call, web::WebHttpDone done) {
      requested_.push_back(call.url);
      done(web::WebHttpAnswer{true, status, body, ""});
    });
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world_.loop().Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Network results arrive in real time, frames in game time: each frame also waits a
  // little, so that a loaded machine's I/O thread keeps up with the frames.
  bool FramesUntil(const std::function<bool()>& done, int bound = 20000) {
    for (int i = 0; i < bound && !done(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
  }

  engine::World world_;
  engine::LogCapture log_;
  std::filesystem::path tokenDir_;
  web::WebSocketComponent* web_ = nullptr;
  std::vector<Delivered> delivered_;
  std::vector<net::PacketInfo> packets_;
  std::vector<std::int64_t> packetFrames_;
  std::vector<std::string> boxes_;
  std::vector<std::string> opened_;
  std::vector<std::string> requested_;
  int overlayClosed_ = 0;
  bool network_ = true;
};

}  // namespace quill::test
