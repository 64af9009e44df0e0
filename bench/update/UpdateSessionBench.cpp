// The hot update at the speed of its work: an UpdateSession fetching N small files from a
// local nginx (one request at a time, each archive unpacked beside its target, the local
// manifest rewritten after each file, the unpack journal as the client keeps it), against
// an in-process program doing the same downloads, unpacking and manifest writes with
// libcurl (one handle, its connection kept) and libzip, without and with a data sync of
// each file and manifest. Times are per file, so the 8,000-file run against the 500-file
// run is the growth of the cost per file.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "base/Md5Digest.h"
#include "common/RatioReporter.h"
#include "engine/runtime/World.h"
#include "update/FileManifest.h"
#include "update/UpdateSession.h"

namespace fs = std::filesystem;

namespace {

// The folder is worked out once and then reused, so every helper sees the same path. The process
// id in its name keeps two runs at the same time apart.
const fs::path& Root() {
  static const fs::path root =
      fs::temp_directory_path() / ("quill-bench-update-session-" + std::to_string(::getpid()));
  return root;
}

// Spreads the files over 40 folders: i = 85 gives "lua/gen/d5/f85.lua". The server tree, both
// manifests and the final checks all build their paths from here.
std::string Relative(int i) {
  return "lua/gen/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".lua";
}

// The number differs for each i, so the files have different MD5 values. The largest product, 7999
// * 7919 = 63,344,081, fits an int, and a text stays under 50 bytes, which the single 4096-byte
// read in Baseline relies on.
std::string Content(int i) {
  return "return " + std::to_string(i * 7919) + " -- a small script of the update\n";
}

std::string Md5(const std::string& text) {
  quill::base::Md5Digest md5;
  md5.Update(text.data(), text.size());
  return md5.FinishHex();
}

// One nginx over a tree of 8,000 archives; each run takes the first N of the manifest.
struct Server {
  quill::test::ServerProcess* nginx = nullptr;
  std::string url;

  Server() {
    const fs::path android = Root() / "server/Android";
    for (int i = 0; i < 8000; ++i) {
      const fs::path archive = android / quill::update::ArchivePathOf(Relative(i));
      fs::create_directories(archive.parent_path());
      int error = 0;
      zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
      // libzip does not copy this buffer and reads it only in zip_close, so the string has to live
      // until then.
      const std::string content = Content(i);
      zip_source_t* source = zip_source_buffer(z, content.data(), content.size(), 0);
      // The entry carries the bare file name without folders, because the archive is unpacked in
      // the folder of its target.
      zip_file_add(z, fs::path(Relative(i)).filename().c_str(), source, ZIP_FL_ENC_UTF_8);
      zip_close(z);
    }
    fs::create_directories(Root() / "nginx");
    // Held by a plain pointer so that main can end the server's life itself, before it deletes the
    // tree being served.
    nginx = new quill::test::ServerProcess(
        {"/usr/bin/python3", std::string(QUILL_SOURCE_DIR) + "/tools/testservers/nginx_server.py",
         (Root() / "server").string(), (Root() / "nginx").string()});
    url = "http://127.0.0.1:" + std::to_string(nginx->port()) + "/";
  }
  // All 8,000 archives stay in place and only the manifest decides how many are fetched.
  // Repetitions with the same count return early and leave the file alone.
  void ServeFirst(int files) {
    static int serving = -1;
    if (serving == files) return;
    serving = files;
    std::string manifest = "1.00\n";
    for (int i = 0; i < files; ++i) manifest += Md5(Content(i)) + " " + Relative(i) + "\n";
    // The temporary stream is closed at the end of this statement, so the manifest is complete on
    // disk before a client asks for it.
    std::ofstream(Root() / "server/Android/md5files.txt", std::ios::binary) << manifest;
  }
};

// Built on first use. The benchmarks call this ahead of their timed loops, so creating the
// archives is not measured.
Server& TheServer() {
  static Server server;
  return server;
}

fs::path DataPath() {
  return Root() / "data/Downloads/StreamingAssets";
}

// Gives each iteration the same start: no installed files and a local manifest with a version line
// but no entries. Both sides call it before they read the clock.
void FreshDataFolder() {
  fs::remove_all(Root() / "data");
  fs::create_directories(DataPath());
  std::ofstream(DataPath() / "md5files.txt", std::ios::binary) << "1.00\n";
}

// Stands in for the player. The callbacks only set flags, which the benchmark loop reads between
// steps; a retry prompt or a request for the first-run unpack counts as failure, so the loop ends
// instead of waiting for an answer.
struct AutoView : quill::update::UpdateSessionView {
  std::string url;
  bool ask = false, finished = false, failed = false;
  void ShowStatus(const std::string&) override {}
  void ShowProgress(float) override {}
  void AskToDownload(std::size_t) override { ask = true; }
  void AskToRetry() override { failed = true; }
  std::string UpdateUrl() override { return url; }
  void StartFirstRunUnpack() override { failed = true; }
  void Finished() override { finished = true; }
};

void BM_UpdateSession(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  Server& server = TheServer();
  server.ServeFirst(files);
  quill::engine::World world;
  for (auto _ : state) {
    FreshDataFolder();
    const auto start = std::chrono::steady_clock::now();
    AutoView view;
    view.url = server.url;
    quill::update::UpdateSettings settings;
    settings.dataPath = DataPath().string() + "/";
    settings.appVersion = "1.00";
    {
      // The inner block destroys the session before the clock is read, so its teardown is part of
      // the measured time.
      quill::update::UpdateSession session(settings, view);
      session.Start();
      while (!view.finished && !view.failed) {
        world.loop().Step();
        // Clearing the flag while reading it makes one prompt start the downloads once. The call
        // comes from this loop, not from inside the view's callback.
        if (std::exchange(view.ask, false)) session.StartDownloads();
      }
    }
    // Dividing by the file count makes the reported time a cost per file, comparable between
    // sizes.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / files);
    if (view.failed) state.SkipWithError("the update failed");
  }
  // Checks the last file of the manifest: with 500 files that is "lua/gen/d19/f499.lua".
  if (!fs::exists(DataPath() / Relative(files - 1))) state.SkipWithError("not installed");
}

// libcurl passes a size of 1, so the item count from fwrite equals the bytes written; a smaller
// count makes libcurl end the transfer with an error.
std::size_t ToFile(char* data, std::size_t size, std::size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// Writes beside the target and renames over it, so the final name never shows a half-written file.
// The optional sync has to come before the rename, so that the data is on disk before the name
// points to it.
void WriteFile(const std::string& path, const std::string& bytes, bool sync) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  if (sync) ::fdatasync(fd);
  ::close(fd);
  std::rename(temporary.c_str(), path.c_str());
}

// The same downloads, unpacking and manifest writes, written plainly.
void Baseline(benchmark::State& state, bool sync) {
  const int files = static_cast<int>(state.range(0));
  Server& server = TheServer();
  server.ServeFirst(files);
  for (auto _ : state) {
    FreshDataFolder();
    const auto start = std::chrono::steady_clock::now();
    // One handle serves the manifest and all archives, which lets libcurl keep the connection. It
    // is created inside the timed part, so connecting counts too.
    CURL* curl = curl_easy_init();
    const std::string base = server.url + "Android/";
    curl_easy_setopt(curl, CURLOPT_URL, (base + "md5files.txt").c_str());
    std::string manifestText;
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* text) {
          static_cast<std::string*>(text)->append(data, size * count);
          return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &manifestText);
    curl_easy_perform(curl);
    std::vector<std::pair<std::string, std::string>> queue;
    for (std::string_view line : quill::update::SplitManifestLines(manifestText))
      if (auto entry = quill::update::SplitManifestLine(line))
        queue.emplace_back(std::string(entry->path), std::string(entry->md5));
    std::vector<std::pair<std::string, std::string>> local;
    const std::string buffer = (DataPath() / "tmp.zip").string();
    for (const auto& [path, md5] : queue) {
      std::FILE* out = std::fopen(buffer.c_str(), "wb");
      curl_easy_setopt(curl, CURLOPT_URL, (base + quill::update::ArchivePathOf(path)).c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ToFile);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
      curl_easy_perform(curl);
      // Closing flushes the buffered bytes; without it libzip could open a truncated archive.
      std::fclose(out);
      const fs::path target = DataPath() / path;
      fs::create_directories(target.parent_path());
      int error = 0;
      zip_t* z = zip_open(buffer.c_str(), ZIP_RDONLY, &error);
      // Index 0 is enough, as each served archive holds a single entry.
      zip_file_t* entry = zip_fopen_index(z, 0, 0);
      std::string bytes(4096, '\0');
      bytes.resize(static_cast<std::size_t>(zip_fread(entry, bytes.data(), bytes.size())));
      zip_fclose(entry);
      zip_discard(z);
      WriteFile(target.string(), bytes, sync);
      std::remove(buffer.c_str());
      local.emplace_back(path, md5);
      // The whole manifest is rebuilt after each file, so N files write N(N+1)/2 entry lines:
      // 125,250 for 500 files and 32,004,000 for 8,000. This baseline's cost per file therefore
      // grows with N as well.
      std::string text = "1.00\n";
      for (const auto& [p, m] : local) text += m + " " + p + "\n";
      WriteFile((DataPath() / "md5files.txt").string(), text, sync);
    }
    curl_easy_cleanup(curl);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / files);
  }
  if (!fs::exists(DataPath() / Relative(files - 1))) state.SkipWithError("not installed");
}

void BM_InProcess(benchmark::State& state) {
  Baseline(state, false);
}
void BM_InProcessSynced(benchmark::State& state) {
  Baseline(state, true);
}

// One iteration is a whole update, repeated five times. These settings become part of the
// benchmark names, so kSuffix in main must change with them.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(
      benchmark::kMicrosecond);
}
BENCHMARK(BM_UpdateSession)->Apply(Sizes);
BENCHMARK(BM_InProcess)->Apply(Sizes);
BENCHMARK(BM_InProcessSynced)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::vector<quill::bench::RatioPair> pairs;
  const char* kSuffix = "/iterations:1/repeats:5/manual_time";
  for (const char* n : {"500", "2000", "8000"}) {
    const std::string files = n;
    pairs.push_back({"hot update of " + files +
                         " files, per file, against libcurl + libzip + manifest rewrite in "
                         "process (no syncs)",
                     "BM_UpdateSession/" + files + kSuffix, "BM_InProcess/" + files + kSuffix,
                     "2x or less"});
    pairs.push_back({"hot update of " + files +
                         " files, per file, against the same with a data sync of each file "
                         "and manifest",
                     "BM_UpdateSession/" + files + kSuffix, "BM_InProcessSynced/" + files + kSuffix,
                     "none: a second baseline"});
  }
  pairs.push_back({"cost per file of the hot update, 8,000 files against 500",
                   std::string("BM_UpdateSession/8000") + kSuffix,
                   std::string("BM_UpdateSession/500") + kSuffix, "1.2x or less"});
  const int status = quill::bench::RunWithRatios(argc, argv, pairs);
  // The server goes first, because the next line removes the folders it was started with.
  delete std::exchange(TheServer().nginx, nullptr);
  fs::remove_all(Root());
  return status;
}
