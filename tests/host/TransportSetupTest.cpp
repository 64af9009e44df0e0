// The transport's settings from the app package's settings file reach the HTTP and WebSocket
// clients when the client starts: a custom CA file is used, the limits are those set.
#include "../transport/LocalServers.h"
#include "../transport/Pump.h"
#include "../transport/ScopedTransportDefaults.h"
#include "../transport/TestCa.h"
#include "HostFixture.h"
#include "host/Settings.h"
#include "startup/GameMgr.h"
#include "transport/HttpRequest.h"
#include "transport/TransportSettings.h"

namespace quill::testing {
namespace {

class TransportSetupTest : public HostFixture {
 protected:
  // The process-wide transport settings as they were, whatever the test sets.
  test::ScopedTransportDefaults keep_{[](transport::TransportDefaults&) {}};
};

TEST_F(TransportSetupTest, ACustomCaFileFromTheSettingsIsTrustedOverHttps) {
  test::TestCa ca;
  test::TempFolder files;
  files.Write("secret.txt", "over TLS");
  test::NginxServer nginx(files.path().string(), ca.certFile(), ca.keyFile());
  std::filesystem::copy_file(ca.caFile(), appDir / "authorities.pem");
  host::Settings::Instance().LoadText(R"({"transport": {"caFile": "authorities.pem"}})",
                                      "test settings");
  startup::GameMgr::Instance();
  EXPECT_EQ(transport::GetTransportDefaults().extraCaFile, (appDir / "authorities.pem").string());
  transport::HttpRequest request(nginx.Url("/secret.txt"));
  bool ended = false;
  std::string body;
  request.OnFinished = [&](transport::HttpRequest&, transport::HttpResponse* response) {
    if (response) body.assign(response->data.begin(), response->data.end());
    ended = true;
  };
  request.Send();
  ASSERT_TRUE(test::PumpUntil(*world, [&] { return ended; }));
  EXPECT_EQ(body, "over TLS") << (request.error() ? request.error()->message : "");
}

TEST_F(TransportSetupTest, TheLimitsAreThoseSetAndTheRestAsShipped) {
  host::Settings::Instance().LoadText(R"({"transport": {"connectTimeoutSeconds": 3,
      "closeTimeoutSeconds": 2, "lowSpeedSeconds": 7, "lowSpeedBytesPerSecond": 100,
      "requestTimeoutSeconds": 0, "maxSendQueueBytes": 1000000, "caFile": "missing.pem"}})",
                                      "test settings");
  startup::GameMgr::Instance();
  const transport::TransportDefaults d = transport::GetTransportDefaults();
  const transport::TransportDefaults shipped;
  EXPECT_EQ(d.connectTimeout, std::chrono::seconds(3));
  EXPECT_EQ(d.closeTimeout, std::chrono::seconds(2));
  EXPECT_EQ(d.stallTimeout, std::chrono::seconds(7));
  EXPECT_EQ(d.lowSpeedLimit, 100u);
  EXPECT_EQ(d.requestTimeout, std::chrono::milliseconds(0));
  EXPECT_EQ(d.maxWebSocketSendQueue, 1000000u);
  EXPECT_EQ(d.maxWebSocketMessage, shipped.maxWebSocketMessage);
  EXPECT_EQ(d.extraCaFile, "");  // a file that is not there is logged and left out
  EXPECT_TRUE(Logged(engine::LogLevel::Error, "missing.pem (setting transport.caFile)"))
      << log->Text();
}

}  // namespace
}  // namespace quill::testing
