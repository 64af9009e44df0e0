// The hot update end to end: the built client on an app folder made here, against a real
// nginx (or the fault server) serving a tree that quill-pack built, the boxes clicked at
// their place on screen as a user would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../base/JournalRecords.h"
#include "LocalServers.h"
#include "RunQuill.h"
#include "base/Ed25519.h"
#include "base/Md5Digest.h"

namespace {

namespace fs = std::filesystem;
using quill::test::NginxServer;
using quill::test::ServerProcess;
using quill::test::TempFolder;

// A file that is missing or cannot be opened gives an empty string rather than an error, so a
// comparison with content that is not empty fails with both texts shown.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the parent folders and replaces any earlier content. The stream is a temporary that
// closes at the end of the statement, so the text has been handed to the system before a child
// process is started to read it.
void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Md5(const std::string& text) {
  quill::base::Md5Digest md5;
  md5.Update(text.data(), text.size());
  return md5.FinishHex();
}

// Runs quill-pack without a shell and waits for it. An exec that fails comes back as 127 and a
// death by signal as -1, so a caller that compares with 0 catches both. The argv pointers point
// into `args`, which the forked child holds as its own copy.
int RunPack(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(QUILL_PACK_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUILL_PACK_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The client started and killed with SIGKILL once its output holds `marker` (and a little
// more time has passed, so that it is inside what the marker announced).
std::string RunAndKill(const std::vector<std::string>& args, const std::string& marker) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(QUILL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUILL_BINARY, argv.data());
    _exit(127);
  }
  // The parent must give up its write end: while it is open, read() never reports the end of the
  // output, even after the child is dead, and the loop below would hang.
  close(fds[1]);
  std::string output;
  std::array<char, 4096> chunk;
  bool killed = false;
  // The search runs over the whole output so far, so a marker split between two reads is still
  // found. After the kill the loop goes on until the pipe is empty and closed, which keeps what
  // the client wrote last.
  for (ssize_t n; (n = read(fds[0], chunk.data(), chunk.size())) > 0;) {
    output.append(chunk.data(), static_cast<std::size_t>(n));
    if (!killed && output.find(marker) != std::string::npos) {
      usleep(300 * 1000);
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A client that ended by itself leaves this note in the output; the caller searches for "not
  // killed" to tell that the kill did not happen.
  if (!killed) output += "\n(never saw the marker; not killed)";
  return output;
}

// "MD5 path" of every entry line of a manifest file, and its first line.
std::map<std::string, std::string> ManifestEntries(const fs::path& file,
                                                   std::string* first = nullptr) {
  // The map is keyed by path, with the MD5 as value. A line is split at its first space, so "abc
  // Lua/my file.lua" gives entries["Lua/my file.lua"] = "abc". Lines without a space are skipped,
  // and of two lines with the same path the later one counts.
  std::map<std::string, std::string> entries;
  std::istringstream in(Slurp(file));
  std::string line;
  // The first line is taken off even when the caller does not ask for it, since it holds the
  // version and not an entry.
  std::getline(in, line);
  if (first) *first = line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    if (space != std::string::npos) entries[line.substr(space + 1)] = line.substr(0, space);
  }
  return entries;
}

using Tree = std::map<std::string, std::string>;  // relative path to content

const Tree kPack = {
    {"Lua/Global/LGameMgr.lua",
     "local M = {}\nfunction M.Start()\n  Debug.Log('GAME version=' .. require('Global/Version'))\n"
     "  if not os.getenv('QUILL_TEST_GAME_STAYS') then os.exit(0) end\nend\nreturn M\n"},
    {"Lua/Global/Version.lua", "return 'pack'\n"},
    {"Lua/a.lua", "return 'a of the pack'\n"},
    {"Lua/b.lua", "return 'b'\n"},
    {"Lua/c.lua", "return 'c'\n"},
    {"data/config", "config of the pack\n"},
};

// Replaces or adds files but cannot remove one. The base tree comes in by value, so kPack itself
// stays as it is.
Tree Changed(Tree tree, const Tree& changes) {
  for (const auto& [path, text] : changes) tree[path] = text;
  return tree;
}

// The update of the what-it-must-show list: three files (one without extension), a file in
// a new folder, a file with a Chinese name.
const Tree kUpdate = Changed(kPack, {{"Lua/Global/Version.lua", "return 'update'\n"},
                                     {"Lua/a.lua", "return 'a of the update'\n"},
                                     {"data/config", "config of the update\n"},
                                     {"Lua/new/dir/d.lua", "return 'new folder'\n"},
                                     {"Lua/中文.lua", "return 'gbk'\n"}});

class HotUpdateTest : public ::testing::Test {
 protected:
  fs::path App() const { return work_.path() / "app"; }
  fs::path Data() const { return work_.path() / "data"; }
  fs::path DataPath() const { return Data() / "Downloads/StreamingAssets"; }
  fs::path ServerRoot() const { return work_.path() / "server"; }

  void WriteTree(const fs::path& root, const Tree& tree) {
    fs::remove_all(root);
    for (const auto& [path, text] : tree) Put(root / path, text);
  }
  // The app package: its entry scripts, templates, first scene and resource pack.
  void MakeApp(int port) {
    SetSettings("{}");
    Put(App() / "Resources/Lua/Main.lua",
        "function Main() WindowMgr.Instance:CreateUIByName('UICheckUpdate') end\n");
    SetPort(port);
    WriteTree(work_.path() / "pack", kPack);
    ASSERT_EQ(RunPack({"respack", (work_.path() / "pack").string(),
                       (App() / "StreamingAssets/Res.zip").string(), "--version", "1.00"}),
              0);
    fs::create_directories(ServerRoot());
  }
  void SetPort(int port) {
    Put(App() / "Resources/Lua/Net/HttpConfig.lua",
        "UpdateUrl = 'http://127.0.0.1:" + std::to_string(port) + "/'\n");
  }
  // The app's settings: its version and `update` as the update screen's part.
  void SetSettings(const std::string& update) {
    Put(App() / "settings.json", R"({"app": {"version": "1.00"}, "update": )" + update + "}");
  }
  // The server's tree under "Android/".
  void Serve(const Tree& tree, std::vector<std::string> options = {}) {
    WriteTree(work_.path() / "serversrc", tree);
    fs::remove_all(ServerRoot() / "Android");
    std::vector<std::string> args = {"update", (work_.path() / "serversrc").string(),
                                     (ServerRoot() / "Android").string(), "--version", "1.00"};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(RunPack(args), 0);
  }
  std::string ServerManifest() const { return Slurp(ServerRoot() / "Android/md5files.txt"); }
  void SetServerManifest(const std::string& text) {
    Put(ServerRoot() / "Android/md5files.txt", text);
  }
  std::vector<std::string> RunArgs(int frames, bool clickBoxes) {
    std::vector<std::string> args = {"run",           App().string(), "--data",
                                     Data().string(), "--frames",     std::to_string(frames)};
    if (clickBoxes) {
      Put(work_.path() / "clicks.txt", "after UIMessageBox 12 click 520,240\n");
      args.insert(args.end(), {"--input", (work_.path() / "clicks.txt").string()});
    }
    return args;
  }
  Outcome Run(int frames, bool clickBoxes) {
    Outcome run = RunQuill(RunArgs(frames, clickBoxes));
    // Under the sanitizer build the client reports its own faults in its output.
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    return run;
  }
  // The installed files hold `tree` (where the data folder has them).
  void ExpectInstalled(const Tree& tree, const std::string& output) {
    for (const auto& [path, text] : tree)
      EXPECT_EQ(Slurp(DataPath() / path), text) << path << "\n" << output;
  }
  // First run against an unchanged server: the pack is unpacked and the game starts.
  void Install(int port) {
    MakeApp(port);
    Serve(kPack);
    const Outcome first = Run(300, false);
    ASSERT_NE(first.output.find("GAME version=pack"), std::string::npos) << first.output;
  }

  TempFolder work_;
};

TEST_F(HotUpdateTest, FirstRunUnpacksThenNoChangeThenTheUpdateRunsTheNewScripts) {
  // The server starts first because its port has to be written into the app's scripts.
  NginxServer nginx(ServerRoot().string());
  MakeApp(nginx.port());
  Serve(kPack);
  const Outcome first = Run(300, false);
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("首次加载需要解压资源"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("GAME version=pack"), std::string::npos) << first.output;
  // The server's files equal those just unpacked, so there is nothing to download and no box to
  // confirm.
  EXPECT_EQ(first.output.find("Window opened: UI/UIMessageBox"), std::string::npos) << first.output;
  ExpectInstalled(kPack, first.output);
  std::string version;
  EXPECT_EQ(ManifestEntries(DataPath() / "md5files.txt", &version).size(), kPack.size());
  EXPECT_EQ(version, "1.00");

  const Outcome same = Run(300, false);
  EXPECT_NE(same.output.find("DownFile_Ver:100 APP_Ver:100"), std::string::npos) << same.output;
  EXPECT_EQ(same.output.find("首次加载"), std::string::npos) << same.output;
  EXPECT_NE(same.output.find("GAME version=pack"), std::string::npos) << same.output;

  Serve(kUpdate, {"--gbk"});
  // A path that climbs out of the data folder is passed over.
  SetServerManifest(ServerManifest() + Md5("x") + " ../../outside.lua\n");
  const Outcome updated = Run(300, true);
  EXPECT_EQ(updated.status, 0) << updated.output;
  EXPECT_NE(updated.output.find("Window opened: UI/UIMessageBox"), std::string::npos);
  EXPECT_NE(updated.output.find("GAME version=update"), std::string::npos) << updated.output;
  ExpectInstalled(kUpdate, updated.output);
  const auto entries = ManifestEntries(DataPath() / "md5files.txt");
  for (const auto& [path, text] : kUpdate) EXPECT_EQ(entries.at(path), Md5(text)) << path;
  EXPECT_FALSE(fs::exists(DataPath() / "tmp.zip"));
  // From data/Downloads/StreamingAssets, "../../outside.lua" leads to data/outside.lua, which the
  // next check covers; this one covers the folder above it.
  EXPECT_FALSE(fs::exists(work_.path() / "outside.lua"));
  EXPECT_FALSE(fs::exists(Data() / "outside.lua"));
}

// Each fault ends in its box or state, and what was installed stays whole.
TEST_F(HotUpdateTest, FaultsEndInTheirBoxAndLoseNothingInstalled) {
  const std::string versionArchive = "/Android/StreamingAssets/Lua/Global/Version.zip";
  struct Case {
    const char* name;
    std::string fault;  // PATH=KIND for the fault server, empty: none
    bool wrongMd5;      // the manifest line of Version.lua names another MD5
    const char* expected;
    bool gameStarts;
  };
  const Case cases[] = {
      {"manifest 404", "/Android/md5files.txt=404", false, "Server not have md5info...", true},
      {"manifest 500", "/Android/md5files.txt=500", false,
       "下载错误:Internal Server Error (Code:500)", false},
      {"dropped mid-body", versionArchive + "=drop", false, "(Code:104)", false},
      {"truncated archive", versionArchive + "=truncate", false,
       "UICheckUpdate: 解压错误: ", false},
      {"body differs from its MD5", "", true, "but its manifest line says", false},
      {"stall past the time-out", versionArchive + "=stall", false,
       "UICheckUpdate: timed out: ", false},
  };
  {
    NginxServer nginx(ServerRoot().string());
    Install(nginx.port());
  }
  SetSettings(R"({"requestTimeoutSeconds": 1})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(kUpdate);
    if (c.wrongMd5) {
      std::string manifest = ServerManifest();
      const std::string good = Md5(kUpdate.at("Lua/Global/Version.lua"));
      manifest.replace(manifest.find(good), good.size(), Md5("something else"));
      SetServerManifest(manifest);
    }
    std::vector<std::string> args = {"/usr/bin/python3",
                                     quill::test::TestServerScript("update_fault_server.py"),
                                     ServerRoot().string()};
    if (!c.fault.empty()) args.insert(args.end(), {"--fault", c.fault});
    ServerProcess server(args);
    SetPort(server.port());
    const Outcome run = Run(c.gameStarts ? 300 : 120, true);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("GAME version=") != std::string::npos, c.gameStarts) << run.output;
    if (!c.gameStarts) {
      // The count box and then the retry box.
      std::size_t boxes = 0;
      for (std::size_t at = 0;
           (at = run.output.find("Window opened: UI/UIMessageBox", at)) != std::string::npos; ++at)
        ++boxes;
      EXPECT_GE(boxes, c.fault.find("md5files") != std::string::npos ? 1u : 2u) << run.output;
    }
    ExpectInstalled(kPack, run.output);
    const auto entries = ManifestEntries(DataPath() / "md5files.txt");
    EXPECT_EQ(entries.at("Lua/Global/Version.lua"), Md5(kPack.at("Lua/Global/Version.lua")));
  }
}

TEST_F(HotUpdateTest, AKillInTheThirdOfFiveDownloadsKeepsTheManifestWholeAndTheNextRunEnds) {
  const Tree five = Changed(kPack, {{"Lua/a.lua", "a5"},
                                    {"Lua/b.lua", "b5"},
                                    {"Lua/c.lua", "c5"},
                                    {"Lua/Global/Version.lua", "return 'five'\n"},
                                    {"data/config", "config5"}});
  // In manifest order: Lua/Global/Version.lua, Lua/a.lua, Lua/b.lua, Lua/c.lua, data/config.
  {
    NginxServer nginx(ServerRoot().string());
    Install(nginx.port());
  }
  Serve(five);
  {
    // The stalled archive holds the client inside its third download, so the kill lands at a known
    // point: two files done, one begun, two not started.
    ServerProcess stalling(
        {"/usr/bin/python3", quill::test::TestServerScript("update_fault_server.py"),
         ServerRoot().string(), "--fault", "/Android/StreamingAssets/Lua/b.zip=stall"});
    SetPort(stalling.port());
    const std::string output = RunAndKill(RunArgs(600, true), "下载文件: Lua/b.lua");
    ASSERT_EQ(output.find("not killed"), std::string::npos) << output;
  }
  std::string version;
  // The first two files already have their new MD5s while Lua/b.lua keeps its old one, so the
  // manifest follows each finished file and not just the end of the update. The version line and
  // all six entries survive the kill.
  const auto entries = ManifestEntries(DataPath() / "md5files.txt", &version);
  EXPECT_EQ(version, "1.00");
  EXPECT_EQ(entries.size(), kPack.size());
  EXPECT_EQ(entries.at("Lua/Global/Version.lua"), Md5(five.at("Lua/Global/Version.lua")));
  EXPECT_EQ(entries.at("Lua/a.lua"), Md5("a5"));
  EXPECT_EQ(entries.at("Lua/b.lua"), Md5(kPack.at("Lua/b.lua")));
  EXPECT_EQ(Slurp(DataPath() / "Lua/b.lua"), kPack.at("Lua/b.lua"));  // the old file stays
  EXPECT_EQ(Slurp(DataPath() / "Lua/a.lua"), "a5");

  NginxServer nginx(ServerRoot().string());
  SetPort(nginx.port());
  // The same data folder and the same server tree, now without the stall: the run has to pick up
  // from the half-done state.
  const Outcome rest = Run(300, true);
  EXPECT_NE(rest.output.find("GAME version=five"), std::string::npos) << rest.output;
  ExpectInstalled(five, rest.output);
}

// A power cut after the swaps of an update (and of the first-run unpack): the client dies
// while the game runs (a clean quit settles the records: nothing is left to cut), the
// records are then from an earlier boot and some files did not reach the disk whole. The
// next start removes them, drops them from the manifest (or unpacks the pack again) and
// fetches them again.
TEST_F(HotUpdateTest, APowerCutAfterTheUnpackFetchesWhatDidNotArriveWholeAgain) {
  NginxServer nginx(ServerRoot().string());
  MakeApp(nginx.port());
  Serve(kPack);
  struct GameStays {  // the test's game plays on instead of quitting once it has started
    GameStays() { setenv("QUILL_TEST_GAME_STAYS", "1", 1); }
    ~GameStays() { unsetenv("QUILL_TEST_GAME_STAYS"); }
  };
  auto stays = std::make_unique<GameStays>();
  const std::string first = RunAndKill(RunArgs(100000, false), "GAME version=pack");
  ASSERT_EQ(first.find("not killed"), std::string::npos) << first;
  const fs::path journal = DataPath() / "unpack-journal";
  ASSERT_EQ(quill::test::MoveRecordsToEarlierBoot(journal), 1u);  // the first-run unpack's
  fs::resize_file(DataPath() / "Lua/b.lua", 0);
  stays.reset();
  const Outcome again = Run(300, false);
  EXPECT_NE(again.output.find("unpacked again"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("GAME version=pack"), std::string::npos) << again.output;
  ExpectInstalled(kPack, again.output);
  EXPECT_EQ(ManifestEntries(DataPath() / "md5files.txt").size(), kPack.size());

  Serve(kUpdate, {"--gbk"});
  stays = std::make_unique<GameStays>();
  const std::string updated = RunAndKill(RunArgs(100000, true), "GAME version=update");
  stays.reset();
  ASSERT_EQ(updated.find("not killed"), std::string::npos) << updated;
  ASSERT_GE(quill::test::MoveRecordsToEarlierBoot(journal), 5u);
  const std::string zeroed(kUpdate.at("Lua/a.lua").size(), '\0');
  Put(DataPath() / "Lua/a.lua", zeroed);
  fs::resize_file(DataPath() / "data/config", 3);
  const Outcome mended = Run(300, true);
  EXPECT_NE(mended.output.find("Lua/a.lua was not whole after a power cut"), std::string::npos)
      << mended.output;
  EXPECT_NE(mended.output.find("data/config was not whole after a power cut"), std::string::npos)
      << mended.output;
  EXPECT_NE(mended.output.find("下载文件: Lua/a.lua"), std::string::npos) << mended.output;
  EXPECT_NE(mended.output.find("下载文件: data/config"), std::string::npos) << mended.output;
  EXPECT_EQ(mended.output.find("下载文件: Lua/Global/Version.lua"), std::string::npos)
      << mended.output;
  EXPECT_NE(mended.output.find("GAME version=update"), std::string::npos) << mended.output;
  ExpectInstalled(kUpdate, mended.output);
  const auto entries = ManifestEntries(DataPath() / "md5files.txt");
  for (const auto& [path, text] : kUpdate) EXPECT_EQ(entries.at(path), Md5(text)) << path;
  EXPECT_TRUE(quill::test::RecordFiles(journal).size() <= 2u);  // only this run's
}

TEST_F(HotUpdateTest, SignedManifestsAreRefusedUnlessTheyVerify) {
  const fs::path key = work_.path() / "update.key";
  const fs::path otherKey = work_.path() / "other.key";
  std::string publicKey;
  {
    const std::string pem = quill::base::Ed25519::GeneratePrivateKeyPem();
    Put(key, pem);
    Put(otherKey, quill::base::Ed25519::GeneratePrivateKeyPem());
    publicKey = quill::base::Ed25519::PublicKeyHexOf(pem);
  }
  NginxServer nginx(ServerRoot().string());
  Install(nginx.port());
  const std::string keySetting = R"({"publicKey": ")" + publicKey + R"("})";
  struct Case {
    const char* name;
    std::vector<std::string> packOptions;
    bool changeOneByte;
    bool removeSignature;
  };
  const Case refused[] = {
      {"manifest changed by one byte", {"--sign", key.string()}, true, false},
      {"signature of another key", {"--sign", otherKey.string()}, false, false},
      {"no signature file", {}, false, true},
  };
  SetSettings(keySetting);
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Serve(kUpdate, c.packOptions);
    if (c.changeOneByte) {
      std::string manifest = ServerManifest();
      manifest[manifest.size() - 2] ^= 1;  // the last path's last letter
      SetServerManifest(manifest);
    }
    if (c.removeSignature) fs::remove(ServerRoot() / "Android/md5files.txt.sig");
    const Outcome run = Run(90, true);
    EXPECT_NE(run.output.find("UICheckUpdate: update refused: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("下载文件: "), std::string::npos) << run.output;
    ExpectInstalled(kPack, run.output);
  }
  // With no key the unsigned tree updates as before; with the key the signed one does.
  SetSettings("{}");
  Serve(Changed(kPack, {{"Lua/Global/Version.lua", "return 'unsigned'\n"}}));
  EXPECT_NE(Run(300, true).output.find("GAME version=unsigned"), std::string::npos);
  SetSettings(keySetting);
  Serve(kUpdate, {"--sign", key.string()});
  const Outcome signedRun = Run(300, true);
  EXPECT_NE(signedRun.output.find("GAME version=update"), std::string::npos) << signedRun.output;
}

// The README's first command: the built sample package against its update tree.
TEST_F(HotUpdateTest, TheSampleUpdatesItsGameScriptFromTheLocalServer) {
  NginxServer nginx(QUILL_SAMPLE_UPDATE);
  // The sample package is already built, so the server's address goes in through the environment.
  // It must be set before RunQuill forks, for the child to inherit it, and is cleared afterwards
  // so that later tests in this process do not see it.
  setenv("QUILL_UPDATE_URL", nginx.Url("/").c_str(), 1);
  const Outcome run = RunQuill({"run", QUILL_SAMPLE_APP, "--data", Data().string(), "--frames",
                                "150", "--input", QUILL_SAMPLE_SOURCE "/update-input.txt"});
  unsetenv("QUILL_UPDATE_URL");
  EXPECT_EQ(run.status, 0) << run.output;
  // The data folder is new, so this single run has to unpack the pack, download the newer script
  // and start the game with it.
  EXPECT_NE(run.output.find("首次加载需要解压资源"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("下载文件: Lua/Global/GameVersion.lua"), std::string::npos);
  EXPECT_NE(run.output.find("LGameMgr: game scripts 1.00 patch 1 from the update server"),
            std::string::npos)
      << run.output;
}

}  // namespace
