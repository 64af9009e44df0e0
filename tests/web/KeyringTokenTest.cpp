// The refresh token in a session keyring: a private session bus and gnome-keyring started
// by the test (skipped where gnome-keyring is not installed), stopped by it afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/PlayerPrefs.h"
#include "engine/runtime/World.h"
#include "web/RefreshTokenStore.h"
#include "web/SecretServiceStore.h"

namespace quill::web {
namespace {

namespace fs = std::filesystem;

// One bus and keyring for the whole suite: libsecret keeps its bus connection for the life
// of the process, so a second bus would not be seen. Each test has folders of its own.
class KeyringTokenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/gnome-keyring-daemon", X_OK) != 0 ||
        access("/usr/bin/dbus-daemon", X_OK) != 0 || access("/usr/bin/dbus-send", X_OK) != 0)
      return;
    suiteDir_ = fs::temp_directory_path() / ("quill-keyring-" + std::to_string(getpid()));
    fs::remove_all(suiteDir_);
    fs::create_directories(suiteDir_);
    const std::string d = suiteDir_.string();
    // The bus forks and names its address and pid; the keyring stays in the foreground of
    // a background job, so its pid is $!. Its files go under the suite's folder.
    const std::string script =
        "cd '" + d +
        "' && dbus-daemon --session --fork --print-address=1 --print-pid=1 > bus.txt"
        " && export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p bus.txt) HOME='" +
        d + "' XDG_RUNTIME_DIR='" + d + "' XDG_DATA_HOME='" + d +
        "/data' && (printf test | gnome-keyring-daemon --foreground --unlock"
        " --components=secrets > keyring.log 2>&1 & echo $! > keyring.pid)"
        // Ready when it owns its name on the bus (asking the bus, since a call to the name
        // itself would have the bus start a second, locked keyring) and its login collection
        // is unlocked; a loaded machine may take seconds, so no fixed pause.
        " && for i in $(seq 100); do dbus-send --session --print-reply --dest=org.freedesktop.DBus"
        " / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null"
        " | grep -q 'boolean true' && dbus-send --session --print-reply"
        " --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login"
        " org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection"
        " string:Locked 2>/dev/null | grep -q 'boolean false' && exit 0; sleep 0.1; done;"
        " exit 1";
    if (std::system(script.c_str()) != 0) return;
    std::ifstream bus(suiteDir_ / "bus.txt");
    std::getline(bus, address_);
    bus >> busPid_;
    std::ifstream(suiteDir_ / "keyring.pid") >> keyringPid_;
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = old != nullptr;
    if (old) savedAddress_ = old;
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (hadAddress_)
      setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
    else
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    StopKeyring();
    if (busPid_ > 0) kill(busPid_, SIGTERM);
    busPid_ = 0;
    // The daemons may still be writing as they end; what they leave is removed as well as
    // it can be.
    usleep(300000);
    std::error_code ec;
    if (!suiteDir_.empty()) fs::remove_all(suiteDir_, ec);
  }
  static void StopKeyring() {
    if (keyringPid_ > 0) kill(keyringPid_, SIGTERM);
    keyringPid_ = 0;
  }

  void SetUp() override {
    if (address_.empty()) GTEST_SKIP() << "gnome-keyring or dbus-daemon is not at hand";
    dir_ = suiteDir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    world_ = std::make_unique<engine::World>();
    engine::PlayerPrefs::Instance().SetFilePath(dir_ / "prefs.json");
  }
  void TearDown() override { world_.reset(); }

  static inline fs::path suiteDir_;
  static inline std::string address_;
  static inline std::string savedAddress_;
  static inline bool hadAddress_ = false;
  static inline pid_t busPid_ = 0;
  static inline pid_t keyringPid_ = 0;
  fs::path dir_;
  std::unique_ptr<engine::World> world_;
};

TEST_F(KeyringTokenTest, TheTokenLivesInTheKeyringNotInAFile) {
  RefreshTokenStore store(dir_ / "a", true);
  ASSERT_TRUE(store.usesKeyring());
  engine::LogCapture log;
  EXPECT_EQ(store.Get(), "");
  ASSERT_TRUE(store.Set("rt-keyring")) << log.Text();
  EXPECT_TRUE(store.usesKeyring()) << log.Text();
  EXPECT_EQ(RefreshTokenStore(dir_ / "a", true).Get(), "rt-keyring");
  EXPECT_FALSE(fs::exists(dir_ / "a" / "refresh_token")) << "no copy in a file";
  EXPECT_EQ(RefreshTokenStore(dir_ / "b", true).Get(), "") << "folders keep their own tokens";
  std::string error;
  EXPECT_EQ(SecretServiceStore::Lookup((dir_ / "a").string(), error), "rt-keyring");
}

TEST_F(KeyringTokenTest, PlainAndFileCopiesAreMovedIn) {
  auto& prefs = engine::PlayerPrefs::Instance();
  prefs.SetString("refresh_token", "old-plain");
  RefreshTokenStore store(dir_ / "c", true);
  EXPECT_EQ(store.Get(), "old-plain");
  EXPECT_FALSE(prefs.HasKey("refresh_token"));
  std::string error;
  EXPECT_EQ(SecretServiceStore::Lookup((dir_ / "c").string(), error), "old-plain");

  RefreshTokenStore(dir_ / "d", false).Set("from-file");
  EXPECT_EQ(RefreshTokenStore(dir_ / "d", true).Get(), "from-file");
  EXPECT_FALSE(fs::exists(dir_ / "d" / "refresh_token"));
  EXPECT_EQ(SecretServiceStore::Lookup((dir_ / "d").string(), error), "from-file");
}

// Runs last in the suite: it stops the keyring.
TEST_F(KeyringTokenTest, ZBusWithoutAKeyringFallsBackToTheFile) {
  StopKeyring();
  usleep(300000);
  engine::LogCapture log;
  RefreshTokenStore store(dir_ / "e", true);
  ASSERT_TRUE(store.Set("rt-file"));
  EXPECT_FALSE(store.usesKeyring());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "keyring cannot be used")) << log.Text();
  EXPECT_EQ(store.Get(), "rt-file");
  EXPECT_TRUE(fs::exists(dir_ / "e" / "refresh_token"));
  EXPECT_EQ(log.Text().find("rt-file"), std::string::npos);
}

}  // namespace
}  // namespace quill::web
