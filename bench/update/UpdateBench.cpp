// The hot update's own work against plain means doing the same in the same run:
// - the manifest comparison of two manifests of 100,000 entries against only reading both
//   files and splitting their lines;
// - unpacking (the extraction code the utility library shares) against a raw libzip loop
//   over the same archive, into an empty folder and over the files already there;
// - unpacking 10,000 small files over existing ones as a whole process (quill-pack unzip,
//   the client's extraction code) against Info-ZIP's `unzip -qo` on the same archive.
// Ours unpacks as the client does: journaled (a durable record per archive, no wait for
// the data), replacing by exchange. The raw baseline truncates existing files in place,
// which makes ext4 start writing each one out as it is closed: over existing files it is
// the slower of the two.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/UnpackJournal.h"
#include "base/ZipExtractor.h"
#include "common/RatioReporter.h"
#include "common/RawLibzipExtract.h"
#include "common/RunProcess.h"
#include "update/FileManifest.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
  static const fs::path root =
      fs::temp_directory_path() / ("quill-bench-update-" + std::to_string(::getpid()));
  return root;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FakeMd5(unsigned seed) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string md5(32, '0');
  for (char& c : md5) {
    seed = seed * 1103515245u + 12345u;
    c = kHex[(seed >> 16) & 15];
  }
  return md5;
}

// Two manifests of 100,000 entries; a tenth of the server's differ.
const std::pair<fs::path, fs::path>& Manifests() {
  static const std::pair<fs::path, fs::path> files = [] {
    fs::create_directories(Scratch());
    std::string local = "1.05\n", server = "1.06\n";
    for (unsigned i = 0; i < 100000; ++i) {
      const std::string path =
          "lua/folder" + std::to_string(i % 300) + "/file" + std::to_string(i) + ".lua";
      local += FakeMd5(i) + " " + path + "\n";
      server += FakeMd5(i % 10 == 0 ? i + 7 : i) + " " + path + "\n";
    }
    std::ofstream(Scratch() / "local.txt", std::ios::binary) << local;
    std::ofstream(Scratch() / "server.txt", std::ios::binary) << server;
    return std::make_pair(Scratch() / "local.txt", Scratch() / "server.txt");
  }();
  return files;
}

void BM_ManifestCompare(benchmark::State& state) {
  const auto& [localFile, serverFile] = Manifests();
  for (auto _ : state) {
    const std::string local = ReadAll(localFile);
    const std::string server = ReadAll(serverFile);
    quill::update::FileMd5Map files;
    quill::update::AddLocalManifestLines(quill::update::SplitManifestLines(local), files);
    const quill::update::UpdatePlan plan = quill::update::PlanUpdate(server, files, 105);
    benchmark::DoNotOptimize(plan.queue.size());
  }
}
BENCHMARK(BM_ManifestCompare)->Unit(benchmark::kMillisecond);

void BM_ManifestReadAndSplit(benchmark::State& state) {
  const auto& [localFile, serverFile] = Manifests();
  for (auto _ : state) {
    const std::string local = ReadAll(localFile);
    const std::string server = ReadAll(serverFile);
    std::size_t lines = 0;
    for (const std::string* text : {&local, &server})
      lines += quill::update::SplitManifestLines(*text).size();
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_ManifestReadAndSplit)->Unit(benchmark::kMillisecond);

// `count` small script-like files in 100 folders.
fs::path MakeArchive(const std::string& name, int count) {
  const fs::path path = Scratch() / name;
  if (fs::exists(path)) return path;
  fs::create_directories(Scratch());
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::vector<std::string> contents(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string& text = contents[static_cast<std::size_t>(i)];
    for (int line = 0; line < 5 + i % 50; ++line)
      text += "local value" + std::to_string(line) + " = " + std::to_string(i * line) + "\n";
    const std::string entry = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".lua";
    zip_file_add(z, entry.c_str(), zip_source_buffer(z, text.data(), text.size(), 0),
                 ZIP_FL_ENC_UTF_8);
  }
  zip_close(z);
  return path;
}

const fs::path& SmallArchive() {
  static const fs::path path = MakeArchive("small.zip", 2000);
  return path;
}

void RawLibzip(const fs::path& archive, const fs::path& out) {
  int error = 0;
  quill::bench::RawLibzipExtract(zip_open(archive.c_str(), ZIP_RDONLY, &error), out);
}

// As the client unpacks: journaled in its output folder, exchanging old files.
void Ours(const fs::path& archive, const fs::path& out) {
  fs::create_directories(out);
  auto reader = quill::base::ZipReader::FromFile(archive.string());
  quill::base::ZipExtractOptions options;
  options.journalFolder = (out / quill::base::UnpackJournal::kFolderName).string();
  quill::base::ZipExtractor(options).ExtractAll(*reader, out.string());
}

void CommitFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

template <void (*Extract)(const fs::path&, const fs::path&)>
void Unpack(benchmark::State& state, bool overExisting, const char* folder) {
  const fs::path out = Scratch() / folder;
  if (overExisting) Extract(SmallArchive(), out);
  for (auto _ : state) {
    if (!overExisting) {
      state.PauseTiming();
      fs::remove_all(out);
      // The removal is committed here, for both: otherwise the first sync after it (ours
      // makes its record durable) pays the journal commit of the 2,000 removals, about
      // 14 ms on this disk, which is the setup's work (the note gives both figures).
      CommitFolder(out.parent_path());
      state.ResumeTiming();
    }
    Extract(SmallArchive(), out);
  }
}
void BM_UnpackEmpty(benchmark::State& state) {
  Unpack<Ours>(state, false, "ours-empty");
}
void BM_RawLibzipEmpty(benchmark::State& state) {
  Unpack<RawLibzip>(state, false, "raw-empty");
}
void BM_UnpackOver(benchmark::State& state) {
  Unpack<Ours>(state, true, "ours-over");
}
void BM_RawLibzipOver(benchmark::State& state) {
  Unpack<RawLibzip>(state, true, "raw-over");
}
BENCHMARK(BM_UnpackEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibzipEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibzipOver)->Unit(benchmark::kMillisecond);

int Spawn(const std::vector<std::string>& args) {
  return quill::bench::RunProcess(args, false);
}

const fs::path& BigArchive() {
  static const fs::path path = MakeArchive("big.zip", 10000);
  return path;
}

// As the utility library unpacks: each old file unlinked just before its new one is linked
// in (a crash between the two leaves the name absent, never half-written).
void BM_ProcessQuillPackOver(benchmark::State& state) {
  const std::string out = (Scratch() / "process-ours").string();
  const std::vector<std::string> args = {QUILL_PACK_BINARY, "unzip", BigArchive().string(), out};
  Spawn(args);
  for (auto _ : state) Spawn(args);
}
// As the hot update unpacks: each new file exchanged with the old one, so a name its
// manifest lists is never missing; one folder operation more a file.
void BM_ProcessQuillPackExchangeOver(benchmark::State& state) {
  const std::string out = (Scratch() / "process-ours-exchange").string();
  const std::vector<std::string> args = {QUILL_PACK_BINARY, "unzip",   BigArchive().string(), out,
                                         "--replace",       "exchange"};
  Spawn(args);
  for (auto _ : state) Spawn(args);
}
void BM_ProcessInfoZipOver(benchmark::State& state) {
  const std::string out = (Scratch() / "process-infozip").string();
  const std::vector<std::string> args = {"/usr/bin/unzip", "-qo", BigArchive().string(), "-d", out};
  Spawn(args);
  for (auto _ : state) Spawn(args);
}
BENCHMARK(BM_ProcessQuillPackOver)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcessQuillPackExchangeOver)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_ProcessInfoZipOver)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int status = quill::bench::RunWithRatios(
      argc, argv,
      {{"manifest comparison, 2 x 100,000 entries / read and split", "BM_ManifestCompare",
        "BM_ManifestReadAndSplit", "3x or less"},
       {"unpack 2,000 files into an empty folder / raw libzip", "BM_UnpackEmpty",
        "BM_RawLibzipEmpty", "1.2x or less"},
       {"unpack 2,000 files over existing ones / raw libzip", "BM_UnpackOver", "BM_RawLibzipOver",
        "1.2x or less"},
       {"unpack 10,000 files over existing ones, whole process, the utility library's way / "
        "unzip -qo",
        "BM_ProcessQuillPackOver/iterations:1/repeats:5",
        "BM_ProcessInfoZipOver/iterations:1/repeats:5", "1.3x or less"},
       {"same, the hot update's way (exchanged: no name ever missing) / unzip -qo",
        "BM_ProcessQuillPackExchangeOver/iterations:1/repeats:5",
        "BM_ProcessInfoZipOver/iterations:1/repeats:5", "1.3x or less"}});
  fs::remove_all(Scratch());
  return status;
}
