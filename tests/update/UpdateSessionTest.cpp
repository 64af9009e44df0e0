// The update session without its screen: a recording view, a data folder of its own, and
// update trees served from 127.0.0.1 by nginx or by the update fault server.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../base/JournalRecords.h"
#include "LocalServers.h"
#include "Pump.h"
#include "base/Ed25519.h"
#include "base/HexText.h"
#include "base/Md5Digest.h"
#include "engine/runtime/World.h"
#include "update/UpdateSession.h"

namespace quill::update {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // relative path to content

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Md5(const std::string& text) {
  base::Md5Digest md5;
  md5.Update(text.data(), text.size());
  return md5.FinishHex();
}

// A zip archive of these entries (name to data), written to `file`.
void WriteZip(const fs::path& file,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  fs::create_directories(file.parent_path());
  int error = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

std::string ManifestOf(const Tree& tree, const std::string& version = "1.00") {
  std::string text = version + "\n";
  for (const auto& [path, content] : tree) text += Md5(content) + " " + path + "\n";
  return text;
}

// What the session asked of its screen.
struct RecordingView : UpdateSessionView {
  std::vector<std::string> statuses;
  std::size_t askedToDownload = 0;
  int retries = 0;
  bool firstRun = false;
  bool finished = false;
  std::string url;

  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowProgress(float) override {}
  void AskToDownload(std::size_t files) override { askedToDownload = files; }
  void AskToRetry() override { ++retries; }
  std::string UpdateUrl() override { return url; }
  void StartFirstRunUnpack() override { firstRun = true; }
  void Finished() override { finished = true; }
  bool Showed(const std::string& text) const {
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
  }
  std::string All() const {
    std::string all;
    for (const std::string& s : statuses) all += s + "\n";
    return all;
  }
};

const Tree kPack = {{"Lua/Global/LGameMgr.lua", "return {}\n"},
                    {"Lua/a.lua", "return 'a of the pack'\n"},
                    {"data/config", "config of the pack\n"}};

class UpdateSessionTest : public ::testing::Test {
 protected:
  UpdateSessionTest() {
    settings_.dataPath = (work_.path() / "data/Downloads/StreamingAssets").string() + "/";
    settings_.appVersion = "1.00";
    settings_.resourcePack = (work_.path() / "app/StreamingAssets/Res.zip").string();
    std::vector<std::pair<std::string, std::string>> pack(kPack.begin(), kPack.end());
    pack.emplace_back("md5files.txt", ManifestOf(kPack));
    WriteZip(settings_.resourcePack, pack);
  }
  fs::path Data() const { return settings_.dataPath; }
  fs::path Server() const { return work_.path() / "server"; }

  // The server's tree: each file in its archive, the manifest, and (with a key) its
  // signature.
  void Serve(const Tree& tree, const std::string& privateKey = {}) {
    fs::remove_all(Server());
    for (const auto& [path, content] : tree)
      WriteZip(Server() / "Android" / ArchivePathOf(path),
               {{fs::path(path).filename().string(), content}});
    ServeManifest(ManifestOf(tree), privateKey);
  }
  void ServeManifest(const std::string& manifest, const std::string& privateKey = {}) {
    Put(Server() / "Android/md5files.txt", manifest);
    if (privateKey.empty()) return;
    const std::vector<std::uint8_t> signature = base::Ed25519::Sign(
        privateKey, {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
    Put(Server() / "Android/md5files.txt.sig", base::ToHex(signature));
  }
  void ServeArchive(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    WriteZip(Server() / "Android" / ArchivePathOf(path), entries);
  }

  // Starts a session at `url`, answers the first-run unpack as the screen does and pumps
  // until it asks something or ends.
  void Begin(const std::string& url) {
    view_ = RecordingView();
    view_.url = url;
    session_ = std::make_unique<UpdateSession>(settings_, view_);
    session_->Start();
    if (view_.firstRun) {
      session_->ShowFirstRunStatus();
      if (session_->UnpackResourcePack()) session_->LoadUnpackedManifest();
      session_->FetchServerManifest();
    }
    WaitForAQuestion();
  }
  void WaitForAQuestion() {
    const int retries = view_.retries;
    ASSERT_TRUE(test::PumpUntil(world_, [&] {
      return view_.finished || view_.askedToDownload > 0 || view_.retries > retries;
    })) << view_.All();
  }
  void Confirm() {
    view_.askedToDownload = 0;
    session_->StartDownloads();
    WaitForAQuestion();
  }
  void Retry() {
    session_->Retry();
    WaitForAQuestion();
  }
  // Path to MD5 of the local manifest on disk.
  std::map<std::string, std::string> LocalManifest() const {
    std::map<std::string, std::string> entries;
    std::istringstream in(Slurp(Data() / "md5files.txt"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
      if (const auto space = line.find(' '); space != std::string::npos)
        entries[line.substr(space + 1)] = line.substr(0, space);
    return entries;
  }
  void ExpectInstalled(const Tree& tree) {
    const auto manifest = LocalManifest();
    for (const auto& [path, content] : tree) {
      EXPECT_EQ(Slurp(Data() / path), content) << path;
      EXPECT_EQ(manifest.count(path) ? manifest.at(path) : "", Md5(content)) << path;
    }
  }
  std::string UpdateFaultServer(const std::vector<std::string>& faults) {
    std::vector<std::string> args = {
        "/usr/bin/python3", test::TestServerScript("update_fault_server.py"), Server().string()};
    for (const std::string& fault : faults) args.insert(args.end(), {"--fault", fault});
    faultServer_ = std::make_unique<test::ServerProcess>(args);
    return "http://127.0.0.1:" + std::to_string(faultServer_->port()) + "/";
  }

  engine::World world_;
  test::TempFolder work_;
  UpdateSettings settings_;
  RecordingView view_;
  std::unique_ptr<UpdateSession> session_;
  std::unique_ptr<test::ServerProcess> faultServer_;
};

const Tree kUpdate = {{"Lua/Global/LGameMgr.lua", "return {}\n"},
                      {"Lua/a.lua", "return 'a of the update'\n"},
                      {"Lua/new/dir/d.lua", "return 'new folder'\n"},
                      {"data/config", "config of the update\n"}};

TEST_F(UpdateSessionTest, AFirstRunUnpacksThePackAndThenFetchesOnlyWhatDiffers) {
  test::NginxServer nginx(Server().string());
  Serve(kUpdate);
  Begin(nginx.Url("/"));
  EXPECT_TRUE(view_.firstRun);
  EXPECT_TRUE(view_.Showed("首次加载需要解压资源(解压资源不消耗流量)")) << view_.All();
  ASSERT_EQ(view_.askedToDownload, 3u) << view_.All();
  Confirm();
  ASSERT_TRUE(view_.finished) << view_.All();
  EXPECT_TRUE(view_.Showed("下载文件: Lua/a.lua")) << view_.All();
  EXPECT_FALSE(view_.Showed("下载文件: Lua/Global/LGameMgr.lua")) << view_.All();
  EXPECT_EQ(view_.statuses.back(), "Update Finish.");
  ExpectInstalled(kUpdate);
  EXPECT_FALSE(fs::exists(session_->bufferPath()));
  EXPECT_TRUE(Slurp(Data() / "md5files.txt").starts_with("1.00\n"));

  // The next start finds nothing to do and unpacks nothing.
  Begin(nginx.Url("/"));
  EXPECT_FALSE(view_.firstRun);
  EXPECT_TRUE(view_.finished) << view_.All();
  EXPECT_EQ(view_.askedToDownload, 0u);
}

TEST_F(UpdateSessionTest, ServersWithNothingNewerStartTheGameWithTheLocalFiles) {
  test::NginxServer nginx(Server().string());
  struct Case {
    const char* name;
    std::string manifest;  // empty: none (404)
  };
  const Case cases[] = {
      {"an older server manifest", ManifestOf(kUpdate, "0.99")},
      {"a manifest whose version is no number", ManifestOf(kUpdate, "new")},
      {"no manifest at all", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(kUpdate);
    if (c.manifest.empty()) {
      fs::remove(Server() / "Android/md5files.txt");
    } else {
      ServeManifest(c.manifest);
    }
    Begin(nginx.Url("/"));
    EXPECT_TRUE(view_.finished) << view_.All();
    EXPECT_EQ(view_.askedToDownload, 0u);
    ExpectInstalled(kPack);
  }
}

TEST_F(UpdateSessionTest, WithAKeyOnlyAManifestItsSignatureVerifiesIsFollowed) {
  test::NginxServer nginx(Server().string());
  const std::string key = base::Ed25519::GeneratePrivateKeyPem();
  const std::string otherKey = base::Ed25519::GeneratePrivateKeyPem();
  settings_.publicKey = base::Ed25519::PublicKeyHexOf(key);
  struct Case {
    const char* name;
    std::string signingKey;
    bool tamper;
    std::string refusal;  // empty: followed
  };
  const Case cases[] = {
      {"no signature", "", false,
       "下载错误:the server has no signature md5files.txt.sig (status 404)"},
      {"another key's", otherKey, false,
       "下载错误:the signature of the server manifest does not verify"},
      {"a byte changed after signing", key, true,
       "下载错误:the signature of the server manifest does not verify"},
      {"the right key's", key, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Data().parent_path().parent_path());
    Serve(kUpdate, c.signingKey);
    if (c.tamper) Put(Server() / "Android/md5files.txt", ManifestOf(kUpdate) + "\n");
    Begin(nginx.Url("/"));
    if (c.refusal.empty()) {
      EXPECT_EQ(view_.askedToDownload, 3u) << view_.All();
    } else {
      EXPECT_EQ(view_.retries, 1) << view_.All();
      EXPECT_EQ(view_.statuses.back(), c.refusal) << view_.All();
      EXPECT_EQ(view_.askedToDownload, 0u);
    }
  }
}

TEST_F(UpdateSessionTest, AFailedDownloadAsksToRetryAndKeepsWhatWasInstalled) {
  Serve(kUpdate);
  const std::string url = UpdateFaultServer({"/Android/StreamingAssets/Lua/a.zip=once-500"});
  Begin(url);
  ASSERT_EQ(view_.askedToDownload, 3u) << view_.All();
  Confirm();
  ASSERT_EQ(view_.retries, 1) << view_.All();
  EXPECT_EQ(view_.statuses.back(), "下载错误:Internal Server Error (Code:500)");
  EXPECT_EQ(Slurp(Data() / "Lua/a.lua"), kPack.at("Lua/a.lua"));
  EXPECT_EQ(LocalManifest().at("Lua/a.lua"), Md5(kPack.at("Lua/a.lua")));
  Retry();
  ASSERT_TRUE(view_.finished) << view_.All();
  ExpectInstalled(kUpdate);
}

// Between files the manifest on disk lists every file finished so far, and the one in
// flight keeps its old line; the first file in manifest order is the one finished.
TEST_F(UpdateSessionTest, TheManifestIsRewrittenAfterEachFile) {
  Serve(kUpdate);
  const std::string url =
      UpdateFaultServer({"/Android/StreamingAssets/Lua/new/dir/d.zip=once-500"});
  Begin(url);
  Confirm();
  ASSERT_EQ(view_.retries, 1) << view_.All();
  const auto manifest = LocalManifest();
  EXPECT_EQ(manifest.at("Lua/a.lua"), Md5(kUpdate.at("Lua/a.lua")));
  EXPECT_EQ(manifest.count("Lua/new/dir/d.lua"), 0u);
  EXPECT_EQ(manifest.at("data/config"), Md5(kPack.at("data/config")));
  EXPECT_EQ(Slurp(Data() / "Lua/a.lua"), kUpdate.at("Lua/a.lua"));
}

// A power cut after an update: the journal's records are from an earlier boot and a file
// did not reach the disk whole. The next session removes it, drops it from the manifest
// and fetches it again; the files that arrived whole are not fetched again.
TEST_F(UpdateSessionTest, AfterAPowerCutWhatDidNotArriveWholeIsFetchedAgain) {
  test::NginxServer nginx(Server().string());
  Serve(kUpdate);
  Begin(nginx.Url("/"));
  Confirm();
  ASSERT_TRUE(view_.finished) << view_.All();
  ASSERT_GE(test::MoveRecordsToEarlierBoot(session_->journalFolder()), 1u);
  fs::resize_file(Data() / "Lua/a.lua", 2);
  Begin(nginx.Url("/"));
  EXPECT_FALSE(view_.firstRun);
  ASSERT_EQ(view_.askedToDownload, 1u) << view_.All();
  Confirm();
  EXPECT_TRUE(view_.Showed("下载文件: Lua/a.lua")) << view_.All();
  ASSERT_TRUE(view_.finished) << view_.All();
  ExpectInstalled(kUpdate);
}

// A download that ends without a response: the status line is the error's own message,
// with "(Code:N)" right after it for a socket error (a connection reset mid-body), and
// the message alone for another failure (a time-out).
TEST_F(UpdateSessionTest, ADownloadWithoutAResponseShowsTheErrorsMessageAndSocketCode) {
  settings_.requestTimeout = std::chrono::milliseconds(1000);
  struct Case {
    const char* fault;
    std::string ending;  // how the status line ends
  };
  const Case cases[] = {{"drop", "(Code:104)"}, {"stall", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove_all(Data().parent_path().parent_path());
    Serve(kUpdate);
    Put(Server() / "Android/StreamingAssets/Lua/a.zip", std::string(64 << 10, 'z'));
    const std::string url =
        UpdateFaultServer({std::string("/Android/StreamingAssets/Lua/a.zip=") + c.fault});
    Begin(url);
    Confirm();
    ASSERT_EQ(view_.retries, 1) << view_.All();
    const std::string& status = view_.statuses.back();
    EXPECT_FALSE(status.starts_with("下载错误:")) << status;
    EXPECT_EQ(status.find(" (Code:"), std::string::npos) << status;
    if (c.ending.empty()) {
      EXPECT_EQ(status.find("(Code:"), std::string::npos) << status;
      EXPECT_TRUE(status.starts_with("timed out")) << status;
    } else {
      EXPECT_TRUE(status.ends_with(c.ending)) << status;
      EXPECT_GT(status.size(), c.ending.size()) << status;  // the message comes first
    }
  }
}

// An update archive installs its one listed file: an entry beside it (a game script below
// the file's folder, or anywhere below the data folder for a file at its root) is refused,
// with a signed manifest as without one, and the listed file is still checked and placed.
TEST_F(UpdateSessionTest, AnUpdateArchiveInstallsItsListedFileAndRefusesEveryOtherEntry) {
  test::NginxServer nginx(Server().string());
  const std::string key = base::Ed25519::GeneratePrivateKeyPem();
  const Tree update = {{"Lua/Global/LGameMgr.lua", "return {}\n"},
                       {"Lua/a.lua", "return 'a of the update'\n"},
                       {"data/config", "config of the pack\n"},
                       {"version.txt", "2\n"}};
  const std::string evil = "return { Start = function() os.exit(7) end }\n";
  for (const bool signedManifest : {false, true}) {
    SCOPED_TRACE(signedManifest ? "signed" : "unsigned");
    fs::remove_all(Data().parent_path().parent_path());
    settings_.publicKey = signedManifest ? base::Ed25519::PublicKeyHexOf(key) : "";
    Serve(update, signedManifest ? key : "");
    ServeArchive("Lua/a.lua", {{"a.lua", update.at("Lua/a.lua")},
                               {"Global/LGameMgr.lua", evil},
                               {"Global/", ""},
                               {"sub/../Main.lua", evil}});
    ServeArchive("version.txt", {{"Lua/Main.lua", evil}, {"version.txt", "2\n"}});
    Begin(nginx.Url("/"));
    ASSERT_EQ(view_.askedToDownload, 2u) << view_.All();
    Confirm();
    ASSERT_TRUE(view_.finished) << view_.All();
    ExpectInstalled(update);
    EXPECT_EQ(Slurp(Data() / "Lua/Global/LGameMgr.lua"), kPack.at("Lua/Global/LGameMgr.lua"));
    EXPECT_FALSE(fs::exists(Data() / "Lua/Main.lua"));
    // A later clean update finds nothing to fetch, and nothing of the extra entries stays.
    Serve(update, signedManifest ? key : "");
    Begin(nginx.Url("/"));
    EXPECT_TRUE(view_.finished) << view_.All();
    EXPECT_EQ(Slurp(Data() / "Lua/Global/LGameMgr.lua"), kPack.at("Lua/Global/LGameMgr.lua"));
  }
}

// An archive without its listed file fails like a damaged one and changes nothing.
TEST_F(UpdateSessionTest, AnArchiveWithoutItsListedFileAsksToRetry) {
  test::NginxServer nginx(Server().string());
  for (const bool checkMd5 : {true, false}) {
    SCOPED_TRACE(checkMd5 ? "with the MD5 check" : "without it");
    fs::remove_all(Data().parent_path().parent_path());
    settings_.checkMd5 = checkMd5;
    Serve(kUpdate);
    ServeArchive("Lua/a.lua", {{"b.lua", "return 'not a'\n"}});
    Begin(nginx.Url("/"));
    Confirm();
    ASSERT_EQ(view_.retries, 1) << view_.All();
    EXPECT_TRUE(view_.statuses.back().starts_with("解压错误: the archive holds no file for "))
        << view_.All();
    EXPECT_EQ(Slurp(Data() / "Lua/a.lua"), kPack.at("Lua/a.lua"));
    EXPECT_FALSE(fs::exists(Data() / "Lua/b.lua"));
  }
}

// A download brings no more than it announced and no more than the setting's limit: an
// answer that goes on is cut off there, its buffer file goes, and the retry box shows.
TEST_F(UpdateSessionTest, ADownloadIsCutOffAtItsAnnouncedLengthAndAtTheLimit) {
  settings_.maxDownloadBytes = 4 << 20;
  struct Case {
    const char* fault;
    std::string refusal;  // how the status line ends
  };
  const Case cases[] = {
      {"endless", "is larger than the limit of 4194304 bytes (update.maxDownloadBytes)"},
      {"overlong", "bytes it announced"},
      {"gzip", "bytes it announced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove_all(Data().parent_path().parent_path());
    Serve(kUpdate);
    const std::string archive = Slurp(Server() / "Android/StreamingAssets/Lua/a.zip");
    const std::string url =
        UpdateFaultServer({std::string("/Android/StreamingAssets/Lua/a.zip=") + c.fault});
    Begin(url);
    Confirm();
    ASSERT_EQ(view_.retries, 1) << view_.All();
    EXPECT_TRUE(view_.statuses.back().starts_with("下载错误:Lua/a.lua is larger than "))
        << view_.All();
    EXPECT_TRUE(view_.statuses.back().ends_with(c.refusal)) << view_.All();
    EXPECT_FALSE(fs::exists(session_->bufferPath()));
    EXPECT_EQ(Slurp(Data() / "Lua/a.lua"), kPack.at("Lua/a.lua"));
    EXPECT_EQ(LocalManifest().at("Lua/a.lua"), Md5(kPack.at("Lua/a.lua")));
  }
  EXPECT_EQ(UpdateSettings().maxDownloadBytes, 1ull << 30);
}

}  // namespace
}  // namespace quill::update
