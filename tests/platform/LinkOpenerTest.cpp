// Links reach the desktop's opener only when they are web links, and only as one argument.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "platform/DesktopActivity.h"
#include "platform/LinkOpener.h"

namespace quill::platform {
namespace {

// RefusalReason returns an empty string for a link that may be opened and otherwise a text with
// the reason. The accepted list shows that the scheme is compared without regard to case and that
// a user name, a port and an IPv6 host are allowed.
TEST(LinkOpener, OnlyWebLinksWithAHost) {
  for (const char* url :
       {"http://example.com", "https://example.com/pay?order=1&x=%20y#top", "HTTPS://EXAMPLE.COM",
        "http://user@example.com:8080/", "https://[::1]:8443/"}) {
    EXPECT_EQ(LinkOpener::RefusalReason(url), "") << url;
  }
  const struct {
    const char* url;
    const char* why;
  } refused[] = {
      {"", "empty"},
      {"file:///etc/passwd", "scheme \"file\""},
      {"javascript:alert(1)", "scheme \"javascript\""},
      {"weixin://dl/business", "scheme \"weixin\""},
      {"intent://scan/#Intent;scheme=zxing;end", "not http or https"},
      {"--help", "not http or https"},
      {"-http://example.com", "not http or https"},
      {"/usr/bin/xterm", "not http or https"},
      {"http:/example.com", "not http or https"},
      {"http://", "no host"},
      {"https:///path", "no host"},
      {"http://example.com/a b", "space"},
      {"http://example.com/\nrm", "control character"},
      {"http://example.com/\x7f", "control character"},
  };
  for (const auto& c : refused) {
    const std::string why = LinkOpener::RefusalReason(c.url);
    // Only a fragment of the reason is compared, and a failure prints the link with the full
    // reason.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.url << ": " << why;
  }
  // This link is 19 + 9000 = 9019 characters long and otherwise valid, so its length alone must
  // cause the refusal. The exact limit is not checked here.
  EXPECT_NE(LinkOpener::RefusalReason("http://example.com/" + std::string(9000, 'a')), "");
}

class LinkOpenerSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in opener writes how many arguments it got and the first one.
    opener_ =
        folder_.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$0.out\"\n");
    // The script is started as a program in its own right, so it needs the execute bit for its
    // owner.
    chmod(opener_.c_str(), 0700);
  }
  engine::World world_;
  test::TempFolder folder_;
  std::string opener_;
};

TEST_F(LinkOpenerSpawn, TheLinkIsOneArgumentAndNoShellSeesIt) {
  const std::string marker = folder_.File("pwned");
  // The link carries shell syntax such as $(), backticks, quotes, a semicolon and a pipe, but no
  // space or control character, since RefusalReason would turn those away before the opener
  // starts.
  const std::string url = "https://example.com/$(touch%20" + marker + ")`touch%20" + marker +
                          "`;touch%20" + marker + "&x='\"|";
  LinkOpener opener(opener_);
  ASSERT_TRUE(opener.Open(url));
  // The opener is a separate process, so its output file may be read only after it has ended.
  opener.WaitAll();
  // The leading 1 is the argument count, and the rest must equal the link byte for byte.
  EXPECT_EQ(test::TempFolder::Read(opener_ + ".out"), "1\n" + url);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(LinkOpenerSpawn, ActivityOpensWebAndAppLinksAndRefusesOthers) {
  engine::LogCapture log;
  DesktopActivity::Config config;
  config.clipboard = DesktopActivity::ClipboardKind::Memory;
  config.linkOpener = opener_;
  DesktopActivity activity(config);

  activity.Call("LoadInnerApp", {std::string("sms:10086")});
  activity.Call("LoadWebApp", {std::string("file:///etc/shadow")});
  activity.links().WaitAll();
  // The script creates this file whenever it runs, so its absence shows that neither link started
  // it. The check has to come before the first accepted link below.
  EXPECT_FALSE(std::filesystem::exists(opener_ + ".out"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Link not opened"), 2u) << log.Text();

  activity.Call("LoadWebApp", {std::string("https://kf.example.com/chat?id=5")});
  activity.links().WaitAll();
  EXPECT_EQ(test::TempFolder::Read(opener_ + ".out"), "1\nhttps://kf.example.com/chat?id=5");
  activity.Call("LoadInnerApp", {std::string("http://app.example.com/open")});
  activity.links().WaitAll();
  // The script overwrites its output on each run, so the file holds the latest link only.
  EXPECT_EQ(test::TempFolder::Read(opener_ + ".out"), "1\nhttp://app.example.com/open");
}

// A program that cannot be started makes Open return false and log an error, even though the link
// itself is acceptable.
TEST_F(LinkOpenerSpawn, AMissingOpenerIsLoggedNotFatal) {
  engine::LogCapture log;
  LinkOpener opener(folder_.File("no-such-opener"));
  EXPECT_FALSE(opener.Open("https://example.com"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot start")) << log.Text();
}

}  // namespace
}  // namespace quill::platform
