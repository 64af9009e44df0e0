// The resource manager and the timer service against plain code doing the same work in
// the same run:
//   - an asset load from a cached bundle against a plain map lookup;
//   - a bundle load from disk (read, index, every asset, unload) against a raw read and
//     unpack of the same bytes with the same zip library, PNG decoding on both sides (a
//     bundle of images) or on neither (a bundle of texts);
//   - one frame of the timer service with 2,000 active timers against a plain loop calling
//     the same callbacks.
// The program prints the ratio of each pair after the table.

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/RatioReporter.h"
#include "engine/assets/BundlePacker.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "host/AppPaths.h"
#include "resources/GameTimerTask.h"
#include "resources/ResourceMgr.h"

namespace {

namespace fs = std::filesystem;
using namespace quill;

// The row labels in main spell out 24 and 2000, and two benchmarks load "pic7", so kImages must
// stay above 7.
constexpr int kImages = 24;
constexpr int kImageSide = 64;
constexpr int kTexts = 24;
constexpr int kTimers = 2000;

// Fills the square with bytes i * seed, cut to 8 bits, so that different seeds give different
// pictures: with seed 3, byte 86 is 258 - 256 = 2.
std::string Png(int side, std::uint8_t seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * seed);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the size needed; the second writes into a string
  // of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(file, std::ios::binary) << bytes;
}

// One client with a data folder holding the bundles "images" and "texts".
struct Client {
  // Each benchmark function builds its own client before its timed loop, so packing is not
  // measured. The folder name holds the process id, which keeps two simultaneous runs apart;
  // within one run clients follow each other on the same path, each removing it at its end.
  Client() {
    root = fs::temp_directory_path() / ("quill-bench-resources-" + std::to_string(::getpid()));
    fs::path src = root / "src";
    Write(src / "images/bundle.json", "{}");
    for (int i = 0; i < kImages; ++i)
      Write(src / "images" / ("pic" + std::to_string(i) + ".png"), Png(kImageSide, i + 3));
    Write(src / "texts/bundle.json", "{}");
    for (int i = 0; i < kTexts; ++i)
      Write(src / "texts" / ("t" + std::to_string(i) + ".txt"), std::string(4096, 'a' + i % 26));
    world.log().SetStderrLevel(engine::LogLevel::Off);
    world.application().persistentDataPath = (root / "data").string();
    world.application().dataPath = (root / "app").string();
    engine::BundlePacker::Pack(src, quill::host::AppPaths::DataPath());
  }
  ~Client() { fs::remove_all(root); }
  fs::path root;
  engine::World world;
};

// Opens, finds the length by seeking to the end, then reads everything at once, so the raw side
// pays for the file access on every pass.
std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void CachedAssetLoad(benchmark::State& state) {
  Client client;
  quill::resources::ResourceMgr& mgr = quill::resources::ResourceMgr::Instance();
  // This first load is outside the loop, so the loop measures only repeated requests for a sprite
  // already loaded.
  mgr.LoadSprite("images", "pic7");
  for (auto _ : state) benchmark::DoNotOptimize(mgr.LoadSprite("images", "pic7"));
}

void PlainMapLookup(benchmark::State& state) {
  Client client;
  std::map<std::string, engine::SpriteAsset*> sprites;
  for (engine::SpriteAsset* s : quill::resources::ResourceMgr::Instance().LoadAllSprites("images"))
    sprites[s->name()] = s;
  // The key is built once, leaving only the search in the timed loop. The result is dereferenced
  // directly, so an entry with this name must exist.
  std::string name = "pic7";
  for (auto _ : state) benchmark::DoNotOptimize(sprites.find(name)->second);
}

void BundleLoad(benchmark::State& state, const char* bundle) {
  Client client;
  quill::resources::ResourceMgr& mgr = quill::resources::ResourceMgr::Instance();
  for (auto _ : state) {
    engine::AssetBundle* b = mgr.LoadResourceBundle(bundle);
    benchmark::DoNotOptimize(b->LoadAllAssets().size());
    // Unloading is part of the timed work and makes the next pass load the bundle again.
    mgr.UnloadBundle(bundle, true);
  }
}

void RawUnpack(benchmark::State& state, const char* bundle) {
  Client client;
  fs::path file = fs::path(quill::host::AppPaths::DataPath()) / bundle;
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = ReadAll(file);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means the source borrows the bytes and does not free them, so the vector has to
    // outlive the archive. It is declared first in the loop body and the archive is discarded at
    // the end of it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // ZIP_CHECKCONS adds consistency checks on opening, and their cost counts in this side's time.
    // Once opened, the archive owns the source.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_int64_t count = zip_get_num_entries(archive, 0);
    std::size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      zip_stat_index(archive, i, 0, &stat);
      // stat.size is the unpacked size, so a single read takes the whole entry.
      std::string data(stat.size, '\0');
      zip_file_t* f = zip_fopen_index(archive, i, 0);
      zip_fread(f, data.data(), data.size());
      zip_fclose(f);
      std::string name = stat.name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, data.data(), data.size());
        // The format is set after the header is read, because that call fills in the image's own
        // format, and before PNG_IMAGE_SIZE, which depends on it. A 64 by 64 picture needs 64 * 64
        // * 4 = 16384 bytes.
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        total += pixels.size();
      } else {
        total += data.size();
      }
    }
    // Closes the archive without writing and frees its source.
    zip_discard(archive);
    benchmark::DoNotOptimize(total);
  }
}

void TimerService(benchmark::State& state) {
  engine::World world;
  world.log().SetStderrLevel(engine::LogLevel::Off);
  auto* timers =
      engine::GameObject::Create("GameMgr")->AddComponent<quill::resources::GameTimerTask>();
  std::int64_t counter = 0;
  for (int i = 0; i < kTimers; ++i) timers->AddTimer([&counter] { return ++counter > 0; }, 0, 0, 0);
  // Update is called directly, without stepping the world, so one iteration is one frame of this
  // component alone.
  for (auto _ : state) timers->Update();
  benchmark::DoNotOptimize(counter);
}

void PlainCallbacks(benchmark::State& state) {
  std::int64_t counter = 0;
  // The callbacks go through std::function, so the plain loop also pays for an indirect call each
  // time. One iteration runs all 2000, to match one frame of the service.
  std::vector<std::function<bool()>> callbacks;
  for (int i = 0; i < kTimers; ++i) callbacks.emplace_back([&counter] { return ++counter > 0; });
  for (auto _ : state) {
    for (auto& f : callbacks) benchmark::DoNotOptimize(f());
  }
  benchmark::DoNotOptimize(counter);
}

BENCHMARK(CachedAssetLoad);
BENCHMARK(PlainMapLookup);
// The second argument becomes part of the name, giving "BundleLoad/images", and the third is
// passed as the bundle.
BENCHMARK_CAPTURE(BundleLoad, images, "images")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawUnpack, images, "images")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BundleLoad, texts, "texts")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawUnpack, texts, "texts")->Unit(benchmark::kMicrosecond);
BENCHMARK(TimerService)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainCallbacks)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each row holds a label, the two benchmarks to divide, measured one first, and the goal as text.
// The names must match the registered ones, including the part after the slash.
int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"asset load from a cached bundle / map lookup, per call", "CachedAssetLoad",
        "PlainMapLookup", "none: reported"},
       {"bundle load from disk / raw read and unpack, 24 PNGs decoded on both sides",
        "BundleLoad/images", "RawUnpack/images", "1.3x or less"},
       {"bundle load from disk / raw read and unpack, 24 texts, no decoding", "BundleLoad/texts",
        "RawUnpack/texts", "1.3x or less"},
       {"timer service / plain loop, per frame (2000 timers)", "TimerService", "PlainCallbacks",
        "2x or less"}});
}
