// The money and score formatters over a million values, against plain std::to_chars of
// the same values in the same run (the figure is the ratio of the two).
#include <benchmark/benchmark.h>

#include "common/RatioReporter.h"

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "util/GameUtilsFormat.h"

namespace {

constexpr std::size_t kValues = 1'000'000;

// Amounts of every length from 1 to 16 digits, a quarter of them negative.
const std::vector<std::int64_t>& Values() {
  static const std::vector<std::int64_t> values = [] {
    std::mt19937_64 random(20240601);
    std::vector<std::int64_t> v(kValues);
    for (auto& value : v) {
      const int digits = 1 + static_cast<int>(random() % 16);
      std::int64_t limit = 1;
      for (int i = 0; i < digits; ++i) limit *= 10;
      value = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit - limit / 10)) +
              limit / 10;
      if (random() % 4 == 0) value = -value;
    }
    return v;
  }();
  return values;
}

// The score formatter reads decimal texts; made once, outside the timing.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    t.reserve(kValues);
    for (std::int64_t value : Values()) t.push_back(std::to_string(value < 0 ? -value : value));
    return t;
  }();
  return texts;
}

void BM_Baseline_ToChars(benchmark::State& state) {
  const auto& values = Values();
  char buffer[32];
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::int64_t value : values) {
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
      std::string text(buffer, end);  // the formatters return a string too
      total += text.size();
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_ToMoneyString(benchmark::State& state) {
  const auto& values = Values();
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::int64_t value : values) {
      std::string text = quill::util::GameUtilsFormat::ToMoneyString(value);
      total += text.size();
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_SwitchScoreString(benchmark::State& state) {
  const auto& texts = Texts();
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& digits : texts) {
      std::string text = quill::util::GameUtilsFormat::SwitchScoreString(digits);
      total += text.size();
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}

BENCHMARK(BM_Baseline_ToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToMoneyString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchScoreString)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"ToMoneyString / std::to_chars", "BM_ToMoneyString", "BM_Baseline_ToChars",
        "none: reported"},
       // to_chars of short integers is not the work SwitchScoreString does (it splits a
       // digit string and maps every digit): the line shows how far it is from the floor of
       // turning numbers into text at all, not an overhead.
       {"SwitchScoreString / std::to_chars, a floor (not the same work)", "BM_SwitchScoreString",
        "BM_Baseline_ToChars", "none: a floor"}});
}
