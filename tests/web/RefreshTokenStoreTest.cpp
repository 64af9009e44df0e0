/*
 * Checks the refresh token store in its file mode, chosen by passing false: the token is kept in a
 * private folder, and a plain copy found in the preferences is moved there. The tests share the
 * PlayerPrefs singleton, so the fixture points it at a file in a new folder for each test.
 */
#include "web/RefreshTokenStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/PlayerPrefs.h"
#include "engine/runtime/World.h"

namespace quill::web {
namespace {

namespace fs = std::filesystem;

class RefreshTokenStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quill-token-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(dir_);
    engine::PlayerPrefs::Instance().SetFilePath(dir_ / "data" / "prefs.json");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Keeps the nine permission bits and drops the file type.
    return st.st_mode & 0777;
  }

  engine::World world_;
  fs::path dir_;
};

TEST_F(RefreshTokenStoreTest, KeepsTheTokenReadableOnlyByTheUser) {
  RefreshTokenStore store(dir_ / "private", false);
  EXPECT_EQ(store.Get(), "");
  ASSERT_TRUE(store.Set("rt-1"));
  EXPECT_EQ(store.Get(), "rt-1");
  ASSERT_TRUE(store.Set("rt-2"));
  // A second store object must read the token from disk, not from the first one's memory.
  EXPECT_EQ(RefreshTokenStore(dir_ / "private", false).Get(), "rt-2");
  EXPECT_EQ(Mode(dir_ / "private"), 0700u);
  EXPECT_EQ(Mode(dir_ / "private" / "refresh_token"), 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "private" / "refresh_token.~tmp"));
  EXPECT_EQ(RefreshTokenStore(dir_ / "other", false).Get(), "") << "folders do not share a token";
}

TEST_F(RefreshTokenStoreTest, APlainPreferenceIsMovedOnce) {
  auto& prefs = engine::PlayerPrefs::Instance();
  prefs.SetString("refresh_token", "old-plain");
  prefs.Save();
  engine::LogCapture log;
  RefreshTokenStore store(dir_ / "private", false);
  EXPECT_EQ(store.Get(), "old-plain");
  EXPECT_FALSE(prefs.HasKey("refresh_token"));
  EXPECT_EQ(log.Text().find("old-plain"), std::string::npos) << "the token is never logged";
  EXPECT_EQ(store.Get(), "old-plain");

  // A plain copy that turns up later must go when a new token is set, or an old token would stay
  // readable in the preferences.
  prefs.SetString("refresh_token", "stale");
  ASSERT_TRUE(store.Set("new"));
  EXPECT_FALSE(prefs.HasKey("refresh_token"));
  EXPECT_EQ(store.Get(), "new");
}

TEST_F(RefreshTokenStoreTest, AnUnwritableFolderKeepsThePlainCopy) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "file") << "x"; }
  auto& prefs = engine::PlayerPrefs::Instance();
  prefs.SetString("refresh_token", "keep-me");
  engine::LogCapture log;
  // "file" is a regular file, so no folder can be made below it, even by a user whom permissions
  // would not stop.
  RefreshTokenStore store(dir_ / "file" / "sub", false);
  EXPECT_EQ(store.Get(), "keep-me");
  // The plain copy may go only once the private one is written; otherwise the token would be lost.
  EXPECT_EQ(prefs.GetString("refresh_token"), "keep-me");
  EXPECT_FALSE(store.Set("t"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot make the private folder"));
}

}  // namespace
}  // namespace quill::web
