// Driving the desktop activity by hand through its local control socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MessageRecorder.h"
#include "TempFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "platform/DesktopActivity.h"

namespace quill::platform {
namespace {

// A blocking client with a receive time-out, so a missing reply fails instead of hanging.
class Client {
 public:
  // The result of connect is stored because a fatal gtest assertion cannot be used in a
  // constructor; tests check connected() instead. Connecting needs no Poll from the activity,
  // since the kernel completes it as soon as the socket is listening.
  explicit Client(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes into the zeroed struct keeps the path terminated. A longer
    // path would be cut short and name a different file.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }

  void Send(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. A partial send also fails the check.
    ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
  }

  // The next line, polling the activity while waiting (it answers on its frame).
  std::string ReadLine(DesktopActivity& activity) {
    // At most 500 rounds with 2 ms of sleep each, so a missing reply is given up after about one
    // second.
    for (int attempt = 0; attempt < 500; ++attempt) {
      // Complete lines already in the buffer are handed out before reading more. When one recv
      // brings two lines, the second is kept for the next call.
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      activity.Poll();
      char chunk[4096];
      // The read must not block: the activity answers from Poll on this same thread, so waiting
      // here would hold up the very reply it waits for.
      const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0) {
        // The peer has closed. An unfinished line still in the buffer is dropped.
        return "<closed>";
      } else {
        // A negative result of any kind counts as "nothing yet" and leads to another round.
        usleep(2000);
      }
    }
    return "<no reply>";
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// Each test builds its activity as a local, so it is destroyed before world_ and folder_, which it
// depends on. The socket path lies in the test's own folder, and tests use the same file name to
// reach it from the client side.
class ControlSocketTest : public ::testing::Test {
 protected:
  DesktopActivity::Config Config() {
    DesktopActivity::Config config;
    config.clipboard = DesktopActivity::ClipboardKind::Memory;
    config.controlSocket = true;
    config.controlSocketPath = folder_.File("activity.sock");
    return config;
  }
  engine::World world_;
  test::TempFolder folder_;
};

TEST_F(ControlSocketTest, SendsMessagesAndQueuesAnswers) {
  DesktopActivity activity(Config());
  activity.Start();
  ASSERT_TRUE(activity.controlSocket() && activity.controlSocket()->listening());
  struct stat info {};
  ASSERT_EQ(stat(folder_.File("activity.sock").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: 0600 lets the owner alone read
  // and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto* wx = engine::GameObject::Create("WXHelper")
                 ->AddComponent<test::MessageRecorder>(
                     std::vector<std::string>{"WXLoginSuccess", "PayCancel"});
  Client client(folder_.File("activity.sock"));
  ASSERT_TRUE(client.connected());

  // A command is one JSON object ended by a newline; the reply comes only once ReadLine polls the
  // activity.
  client.Send(R"({"send": {"object": "WXHelper", "method": "PayCancel", "text": "by hand"}})"
              "\n");
  EXPECT_EQ(client.ReadLine(activity), R"({"ok":true})");
  client.Send(
      R"({"answer": "WXLogin", "messages": [{"object": "WXHelper", "method": "WXLoginSuccess", "text": "c9"}]})"
      "\n");
  EXPECT_EQ(client.ReadLine(activity), R"({"ok":true})");

  activity.Call("WXLogin");
  // Besides replies, the client receives an event line for a vendor call. Both replies were read
  // above, so the next line has to be this event.
  const auto event = nlohmann::json::parse(client.ReadLine(activity));
  EXPECT_EQ(event["call"], "WXLogin");
  EXPECT_EQ(event["args"], nlohmann::json::array());

  // Nothing has reached the recorder before this frame. The message sent by hand was queued first
  // and the WXLogin answer second, and they arrive in that order.
  world_.loop().Step();
  ASSERT_EQ(wx->received.size(), 2u);
  EXPECT_EQ(wx->received[0], (ActivityMessage{"WXHelper", "PayCancel", "by hand"}));
  EXPECT_EQ(wx->received[1], (ActivityMessage{"WXHelper", "WXLoginSuccess", "c9"}));
}

TEST_F(ControlSocketTest, BadLinesGetAnErrorAndLoseNothing) {
  DesktopActivity activity(Config());
  activity.Start();
  Client client(folder_.File("activity.sock"));
  ASSERT_TRUE(client.connected());
  // The lines fail at different depths: not JSON, not an object, an unknown command, a send
  // without a method, a method name that is not a string, and an answer without messages.
  for (const char* line : {"not json", "[1,2]", R"({"jump": 1})", R"({"send": {"object": "x"}})",
                           R"({"answer": 5, "messages": []})", R"({"answer": "WXLogin"})"}) {
    client.Send(std::string(line) + "\n");
    // With exceptions turned off, unparsable text gives a discarded value, so a "<no reply>" from
    // ReadLine fails the is_object check instead of throwing.
    const auto reply = nlohmann::json::parse(client.ReadLine(activity), nullptr, false);
    ASSERT_TRUE(reply.is_object()) << line;
    EXPECT_EQ(reply["ok"], false) << line;
    EXPECT_TRUE(reply["error"].is_string()) << line;
  }
  // Still serving after all of that.
  client.Send(R"({"send": {"object": "Nobody", "method": "M"}})"
              "\n");
  // No object called Nobody is created here, so ok means that the message was accepted, not that
  // it was delivered.
  EXPECT_EQ(client.ReadLine(activity), R"({"ok":true})");
}

TEST_F(ControlSocketTest, AnOverlongLineClosesThatConnectionOnly) {
  DesktopActivity activity(Config());
  activity.Start();
  Client flooder(folder_.File("activity.sock"));
  Client polite(folder_.File("activity.sock"));
  // There is no newline in this text, so the limit has to act on an unfinished line rather than
  // wait for its end.
  flooder.Send(std::string(ActivityControlSocket::kMaxLineBytes + 100, 'x'));
  const std::string reply = flooder.ReadLine(activity);
  EXPECT_NE(reply.find("longer than 64 KiB"), std::string::npos) << reply;
  // The error line is sent before the connection is closed, so the client can still read the
  // reason.
  EXPECT_EQ(flooder.ReadLine(activity), "<closed>");
  polite.Send(R"({"send": {"object": "A", "method": "B"}})"
              "\n");
  EXPECT_EQ(polite.ReadLine(activity), R"({"ok":true})");
}

// The ordinary file is in place before Start. Start then returns without throwing, the control
// socket object exists but does not listen, and the file keeps its content.
TEST_F(ControlSocketTest, NeverReplacesAFileThatIsNotASocket) {
  engine::LogCapture log;
  const std::string path = folder_.Write("activity.sock", "precious");
  DesktopActivity activity(Config());
  activity.Start();
  EXPECT_FALSE(activity.controlSocket()->listening());
  EXPECT_EQ(test::TempFolder::Read(path), "precious");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is not a socket")) << log.Text();
}

TEST_F(ControlSocketTest, AStaleSocketIsReplacedAndRemovedAtTheEnd) {
  {
    DesktopActivity first(Config());
    first.Start();
  }
  // Leaving the block destroyed the first activity, which takes its socket file with it.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("activity.sock")));
  // A socket file left by a crashed run.
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, folder_.File("activity.sock").c_str(),
                 sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound Unix socket does not remove its file, so a socket that nobody listens on
    // stays behind for the second activity to replace.
    close(fd);
  }
  DesktopActivity second(Config());
  second.Start();
  EXPECT_TRUE(second.controlSocket()->listening());
  Client client(folder_.File("activity.sock"));
  EXPECT_TRUE(client.connected());
}

TEST_F(ControlSocketTest, PolledByTheFrameLoop) {
  DesktopActivity activity(Config());
  activity.Start();
  auto* target = engine::GameObject::Create("HWHelper")
                     ->AddComponent<test::MessageRecorder>(std::vector<std::string>{"LoginFailed"});
  Client client(folder_.File("activity.sock"));
  client.Send(R"({"send": {"object": "HWHelper", "method": "LoginFailed", "text": "7"}})"
              "\n");
  // Neither Poll nor ReadLine is called here, so only the frame loop can serve the socket. The
  // loop ends as soon as the message arrives, and otherwise after 200 frames with 1 ms of sleep
  // each.
  for (int frame = 0; frame < 200 && target->received.empty(); ++frame) {
    world_.loop().Step();
    usleep(1000);
  }
  ASSERT_EQ(target->received.size(), 1u);
  EXPECT_EQ(target->received[0].text, "7");
}

}  // namespace
}  // namespace quill::platform
