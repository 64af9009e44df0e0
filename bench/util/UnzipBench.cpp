// Stepwise extraction (GetZipInputStream + UnzipOneFiles, as the update screen drives it)
// against a raw libzip loop that writes the same entries, over the same in-memory archive.
// The ratio Stepwise/RawLibzip is the price of the name decoding, the path checks and the
// temporary-file-and-rename writes.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zip.h>
#include "common/RatioReporter.h"
#include "common/RawLibzipExtract.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/runtime/World.h"
#include "util/GameUtilsFiles.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
  static const fs::path root =
      fs::temp_directory_path() / ("quill-bench-unzip-" + std::to_string(::getpid()));
  return root;
}

// 120 files of 24 KiB of loosely compressible text in 12 folders, as a resource update looks.
const std::vector<std::uint8_t>& Archive() {
  // Runs once, on the first call; both benchmarks then read the same bytes from memory, and call
  // this before their timed loops.
  static const std::vector<std::uint8_t> bytes = [] {
    fs::create_directories(Scratch());
    const std::string path = (Scratch() / "bench.zip").string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip keeps pointers to these texts until zip_close, so they must outlive the loop.
    // Reserving all 120 places keeps the strings from being moved as more are added.
    static std::vector<std::string> contents;
    contents.reserve(120);
    for (int i = 0; i < 120; ++i) {
      std::string text;
      unsigned seed = static_cast<unsigned>(i) * 2654435761u;
      // Stops after the line that reaches 24,576 bytes, so a text may run slightly over.
      while (text.size() < 24 * 1024) {
        seed = seed * 1103515245u + 12345u;
        text += "line " + std::to_string(seed % 1000) + " of asset " + std::to_string(i) + "\n";
      }
      contents.push_back(std::move(text));
      const std::string name =
          "folder" + std::to_string(i % 12) + "/asset" + std::to_string(i) + ".txt";
      zip_source_t* s = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
      zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    // The entries are compressed and written here, so the file can only be read back afterwards.
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_RawLibzip(benchmark::State& state) {
  const auto& bytes = Archive();
  const fs::path out = Scratch() / "raw";
  for (auto _ : state) {
    zip_error_t error;
    // The 0 leaves ownership of the buffer with Archive(), so libzip does not free it and each
    // iteration can use it again.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    quill::bench::RawLibzipExtract(zip_open_from_source(source, ZIP_RDONLY, &error), out);
  }
  // Counts the compressed archive size, not the extracted bytes. BM_Stepwise counts the same, so
  // the two rates compare.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_RawLibzip)->Unit(benchmark::kMillisecond);

void BM_Stepwise(benchmark::State& state) {
  const auto& bytes = Archive();
  const std::string out = (Scratch() / "step").string();
  quill::engine::World world;
  for (auto _ : state) {
    // Each call returns the reader for the next step, and an empty one ends the loop. The output
    // folder is not cleared here between iterations.
    auto reader = quill::util::GameUtilsFiles::GetZipInputStream(bytes, out);
    while (reader) reader = quill::util::GameUtilsFiles::UnzipOneFiles(reader, out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Stepwise)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = quill::bench::RunWithRatios(
      argc, argv,
      {{"stepwise extraction / raw libzip loop", "BM_Stepwise", "BM_RawLibzip", "1.2x or less"}});
  // Removed only after all benchmarks have run, since the archive file and both output folders lie
  // under it.
  fs::remove_all(Scratch());
  return status;
}
