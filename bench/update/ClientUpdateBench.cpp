// An update of 2,000 small files from a local nginx, as whole processes: the client (its
// update screen, count box confirmed on screen, one download at a time, unpacking, the
// manifest rewritten after each file) against plain means doing the same per-file work in
// the same run: curl fetching every archive over one kept-alive connection, Info-ZIP's
// unzip for each, and the manifest rewritten by temporary file and rename after each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ServerProcess.h"
#include "common/RatioReporter.h"
#include "common/RunProcess.h"
#include "update/FileManifest.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

// Built once, so the rig, both benchmarks and the clean-up in main agree on one folder.
const fs::path& Root() {
  static const fs::path root =
      fs::temp_directory_path() / ("quill-bench-client-update-" + std::to_string(::getpid()));
  return root;
}

// Creates missing parent folders and replaces an existing file. The stream closes within the
// statement, so a process spawned next reads the whole text.
void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

int Spawn(const std::vector<std::string>& args) {
  return quill::bench::RunProcess(args, true);
}

// Spreads the files over 40 folders of 50: file 41 is Lua/gen/d1/f41.lua. The server tree, the
// plain script and the final checks share this path.
std::string Relative(int i) {
  return "Lua/gen/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".lua";
}

// The app, its pack, the server tree, the prepared data folder, nginx.
struct Rig {
  quill::test::ServerProcess* nginx = nullptr;
  fs::path app = Root() / "app", data = Root() / "data", prepared = Root() / "prepared";

  // The server starts first because its port goes into the app's HttpConfig.lua and the curl list;
  // the files it serves are made afterwards.
  Rig() {
    fs::create_directories(Root() / "nginx");
    nginx = new quill::test::ServerProcess(
        {"/usr/bin/python3", std::string(QUILL_SOURCE_DIR) + "/tools/testservers/nginx_server.py",
         (Root() / "server").string(), (Root() / "nginx").string()});
    const std::string url = "http://127.0.0.1:" + std::to_string(nginx->port()) + "/";
    Put(app / "settings.json", R"({"app": {"version": "1.00"}})");
    Put(app / "Resources/Lua/Main.lua",
        "function Main() WindowMgr.Instance:CreateUIByName('UICheckUpdate') end\n");
    Put(app / "Resources/Lua/Net/HttpConfig.lua", "UpdateUrl = '" + url + "'\n");
    const fs::path pack = Root() / "pack";
    // Ends the client process when its Lua calls Start, which is what lets Spawn return and the
    // timing stop.
    Put(pack / "Lua/Global/LGameMgr.lua", "return { Start = function() os.exit(0) end }\n");
    Spawn({QUILL_PACK_BINARY, "respack", pack.string(), (app / "StreamingAssets/Res.zip").string(),
           "--version", "1.00"});
    // The server's tree is the app's own pack plus the 2,000 generated files, so those files are
    // what the update has to bring.
    fs::copy(pack, Root() / "serversrc", fs::copy_options::recursive);
    // The factor makes each file's text different: file 2 holds "return 15838".
    for (int i = 0; i < kFiles; ++i)
      Put(Root() / "serversrc" / Relative(i), "return " + std::to_string(i * 7919) + "\n");
    Spawn({QUILL_PACK_BINARY, "update", (Root() / "serversrc").string(),
           (Root() / "server/Android").string(), "--version", "1.00"});
    // The pack is unzipped ahead of time into the folder that Reset copies, so neither side is
    // timed doing it.
    Spawn({QUILL_PACK_BINARY, "unzip", (app / "StreamingAssets/Res.zip").string(),
           (prepared / "Downloads/StreamingAssets").string()});
    Put(Root() / "clicks.txt", "after UIMessageBox 12 click 520,240\n");
    // The plain means: one curl for every archive, then unzip and a manifest per file.
    std::string curl = "--fail\n--silent\n", script = "set -e\ncd " + Root().string() + "\n";
    const std::string manifest = (Root() / "server/Android/md5files.txt").string();
    const std::string dataPath = (data / "Downloads/StreamingAssets").string();
    for (int i = 0; i < kFiles; ++i) {
      const std::string archive = quill::update::ArchivePathOf(Relative(i));
      curl += "url = \"" + url + "Android/" + archive + "\"\noutput = \"dl/" + std::to_string(i) +
              ".zip\"\n";
      const std::string folder = dataPath + "/" + Relative(i).substr(0, Relative(i).rfind('/'));
      // Four commands a file, 8,000 in the whole script. The manifest is copied under a temporary
      // name and then renamed, so md5files.txt is never seen half written.
      script += "mkdir -p " + folder + "\nunzip -qo dl/" + std::to_string(i) + ".zip -d " + folder +
                "\ncp " + manifest + " " + dataPath + "/md5files.txt.tmp\nmv " + dataPath +
                "/md5files.txt.tmp " + dataPath + "/md5files.txt\n";
    }
    Put(Root() / "curl.cfg", curl);
    // The output paths in curl.cfg are relative, hence the cd, and --create-dirs makes the dl
    // folder that Reset removes. If a download is missing, its unzip fails and set -e ends the
    // script there, so the last file never appears.
    Put(Root() / "plain.sh", "cd " + Root().string() + " && curl --create-dirs -K " +
                                 (Root() / "curl.cfg").string() + "\n" + script);
  }
  ~Rig() { delete nginx; }
  // Puts back the state before the update; otherwise a second run would find the files already in
  // place. Called with the timing paused.
  void Reset() {
    fs::remove_all(data);
    fs::remove_all(Root() / "dl");
    fs::copy(prepared, data, fs::copy_options::recursive);
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_ClientUpdate2000(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    state.PauseTiming();
    rig.Reset();
    state.ResumeTiming();
    // The frame count is just a high limit; the run is meant to end through os.exit in the pack's
    // LGameMgr.
    Spawn({QUILL_BINARY, "run", rig.app.string(), "--data", rig.data.string(), "--clock", "fixed",
           "--frames", "100000000", "--input", (Root() / "clicks.txt").string()});
  }
  if (!fs::exists(rig.data / "Downloads/StreamingAssets" / Relative(kFiles - 1)))
    state.SkipWithError("the client did not finish the update");
}
// One iteration per repetition, so the check for the last file covers each run. These settings
// also become part of the benchmark's name, and main has to spell out the same suffix.
BENCHMARK(BM_ClientUpdate2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_PlainUpdate2000(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    state.PauseTiming();
    rig.Reset();
    state.ResumeTiming();
    Spawn({"/bin/sh", (Root() / "plain.sh").string()});
  }
  // The script unpacks in order and stops at the first failure, so the last file being there means
  // the earlier ones were unpacked too.
  if (!fs::exists(rig.data / "Downloads/StreamingAssets" / Relative(kFiles - 1)))
    state.SkipWithError("the plain update did not finish");
}
BENCHMARK(BM_PlainUpdate2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int status = quill::bench::RunWithRatios(
      argc, argv,
      {{"update of 2,000 files from nginx, client / curl + unzip + manifest",
        "BM_ClientUpdate2000/iterations:1/repeats:5", "BM_PlainUpdate2000/iterations:1/repeats:5",
        "1.5x or less"}});
  // The server is stopped before the folder it serves from is removed. The exchange leaves null
  // behind, so the static rig's destructor has nothing to delete a second time.
  delete std::exchange(TheRig().nginx, nullptr);
  fs::remove_all(Root());
  return status;
}
