// Interleaved timing: the contenders of one comparison run in turn, a batch
// each, inside one benchmark loop, so that a change of the machine's load
// falls alike on the times a ratio compares. Each loop iteration is one round
// (every contender once, the order rotating from round to round); the ratio
// of a round compares two batches run side by side, and a run reports the
// median of its rounds' ratios.
//
// The reporter keeps these counters per repetition and prints, at the end,
// the minimum and the median of every ratio over the repetitions
// (--benchmark_repetitions=N).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vornel::bench {

struct TContender {
  std::string Name;
  std::function<void()> Run;
};

// A reported ratio: the time of contender Num over that of contender Den.
struct TRatio {
  int Num, Den;
};

namespace detail {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// ns per call of Batch calls
inline double TimeBatch(const std::function<void()>& run, int batch) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) run();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / batch;
}

}  // namespace detail

// Runs the comparison as the body of a benchmark. Counters: "<name> ns", the
// median time per call of each contender divided by Unit (say, the samples
// a call handles), and "<num>/<den>", the median ratio of each TRatio.
// A batch takes about BatchNs and holds a multiple of Period calls (for
// contenders whose calls differ in cost periodically, say a host block that
// fills a processing block only every few calls).
inline void RunInterleaved(benchmark::State& state, const std::vector<TContender>& contenders,
                           const std::vector<TRatio>& ratios, double Unit = 1, int Period = 1,
                           double BatchNs = 100000) {
  const int count = static_cast<int>(contenders.size());
  // Warm up and size the batches, so that each batch takes about BatchNs.
  std::vector<int> batch(count, 1);
  for (int c = 0; c < count; ++c) {
    contenders[c].Run();
    const double once = std::max(1.0, detail::TimeBatch(contenders[c].Run, Period));
    batch[c] = Period * std::max(1, static_cast<int>(BatchNs / (once * Period)));
  }
  std::vector<std::vector<double>> times(count);
  std::int64_t round = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const int c = static_cast<int>((i + round) % count);
      times[c].push_back(detail::TimeBatch(contenders[c].Run, batch[c]));
    }
    ++round;
  }
  for (int c = 0; c < count; ++c) state.counters[contenders[c].Name + " ns"] = detail::Median(times[c]) / Unit;
  for (const TRatio& r : ratios) {
    std::vector<double> q;
    for (std::size_t i = 0; i < times[r.Num].size(); ++i) q.push_back(times[r.Num][i] / times[r.Den][i]);
    state.counters[contenders[r.Num].Name + "/" + contenders[r.Den].Name] = detail::Median(q);
  }
}

// Console output as usual, then per benchmark and ratio the minimum and the
// median over the repetitions.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.str();
      if (std::find(FOrder.begin(), FOrder.end(), name) == FOrder.end()) FOrder.push_back(name);
      for (const auto& [counter, value] : r.counters) FValues[name][counter].push_back(value.value);
    }
    ConsoleReporter::ReportRuns(reports);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %-34s %10s %10s %5s\n", "benchmark", "ratio", "min", "median", "runs");
    for (const std::string& name : FOrder)
      for (const auto& [counter, values] : FValues[name]) {
        if (counter.find('/') == std::string::npos) continue;
        std::printf("%-44s %-34s %10.3f %10.3f %5zu\n", name.c_str(), counter.c_str(),
                    *std::min_element(values.begin(), values.end()), detail::Median(values), values.size());
      }
    std::fflush(stdout);
  }

  // The values of one counter over the repetitions, empty when missing.
  std::vector<double> Values(const std::string& name, const std::string& counter) const {
    const auto n = FValues.find(name);
    if (n == FValues.end()) return {};
    const auto c = n->second.find(counter);
    return c == n->second.end() ? std::vector<double>{} : c->second;
  }

 private:
  std::vector<std::string> FOrder;
  std::map<std::string, std::map<std::string, std::vector<double>>> FValues;
};

// The body of a benchmark's main: the registered benchmarks with the ratio
// table at the end.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace vornel::bench
