// The fast-path fuzzer's program (fuzz/lua/FuzzFastPath.cpp), run by the ordinary test
// builds so that the sanitizer build sees it too: over its seeds and over a fixed series of
// generated programs long enough to cross compiled traces with wrong and destroyed values.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::vector<std::uint8_t>& input) {
  EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
}

TEST(FastPathFuzzReplay, SeedsRunClean) {
  const std::filesystem::path seeds =
      std::filesystem::path(QUILL_SOURCE_DIR) / "fuzz/seeds/fuzz_lua_fast_path";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    RunOne({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST(FastPathFuzzReplay, GeneratedProgramsRunClean) {
  std::mt19937 random(17);
  for (int program = 0; program < 40; ++program) {
    std::vector<std::uint8_t> input(4 * (8 + program % 24));
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    RunOne(input);
  }
}

}  // namespace
