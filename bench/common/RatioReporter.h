#pragma once
// Every benchmark here is a pair: our code and a baseline doing the same work in the same
// run. RatioReporter keeps the time per iteration of every run (each repetition, or the
// median aggregate with --benchmark_report_aggregates_only) and prints, after the normal
// console table, the ratio of the medians for each declared pair: the figure we report,
// with the pair's target beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quill::bench {

struct RatioPair {
  std::string label;     // what the figure means, printed before it
  std::string ours;      // benchmark name of our code
  std::string baseline;  // benchmark name of the baseline
  // What the ratio should be, printed beside it ("1.5x or less", "none: a floor").
  // Pairs declared with three fields print "target: not set".
  std::string target;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || median) {
        times_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const RatioPair& pair : pairs_) {
      const double ours = Median(pair.ours);
      const double baseline = Median(pair.baseline);
      if (ours <= 0 || baseline <= 0) continue;  // filtered out of this run
      const std::string target = pair.target.empty() ? "not set" : pair.target;
      std::printf("%s: %.2fx (target: %s) (%s / %s)\n", pair.label.c_str(), ours / baseline,
                  target.c_str(), pair.ours.c_str(), pair.baseline.c_str());
    }
  }

 private:
  double Median(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

  std::vector<RatioPair> pairs_;
  std::map<std::string, std::vector<double>> times_;
};

// The body of a benchmark program's main: runs what the command line selects and prints
// the ratios of the pairs.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioPair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quill::bench
