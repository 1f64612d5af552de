// The effect's per-block cost: a normal block (forward transform, spectral
// product, inverse transform, rescale) per channel in both precisions, and a
// filter design, which a filter-change block adds once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "effect/VornelVST.h"

namespace {

using namespace vornel;

// An opened module without a host: the handlers are called directly.
class TOpenedVornel {
 public:
  TOpenedVornel() : Module(TVSTModule::Create<TVornelModule>(nullptr)) {
    Module->VST2ModuleOpen(Module);
    Module->VST2ModuleSoftBypass(Module, false);
  }
  ~TOpenedVornel() {
    Module->VST2ModuleClose(Module);
    Free(Module);
  }
  TVornelModule* Module;
};

template <class T>
void NormalBlock(benchmark::State& state) {
  TOpenedVornel effect;
  const int n = effect.Module->BlockModeSize;
  const int channels = effect.Module->numInputs();
  std::vector<std::vector<T>> in(channels, std::vector<T>(n)), out(channels, std::vector<T>(n));
  std::uint32_t s = 1u;
  for (auto& channel : in)
    for (T& x : channel) x = static_cast<T>(((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0);
  std::vector<T*> ins, outs;
  for (int c = 0; c < channels; ++c) ins.push_back(in[c].data()), outs.push_back(out[c].data());
  for (auto _ : state) {
    if constexpr (std::is_same_v<T, float>)
      effect.Module->VST2ModuleProcess(ins.data(), outs.data(), n);
    else
      effect.Module->VSTModuleProcessDoubleReplacing(ins.data(), outs.data(), n);
    benchmark::DoNotOptimize(outs[0][n - 1]);
  }
  // Each block hands out n - overlap new samples per channel.
  const double handedOut = static_cast<double>(n - effect.Module->BlockModeOverlap) * channels;
  state.counters["per_sample_per_channel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * handedOut, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(NormalBlock<float>);
BENCHMARK(NormalBlock<double>);

void DesignFilter(benchmark::State& state) {
  TOpenedVornel effect;
  for (auto _ : state) {
    effect.Module->DesignFilter();
    benchmark::DoNotOptimize(effect.Module->FilterSpectrum[0]);
  }
}
BENCHMARK(DesignFilter);

}  // namespace

BENCHMARK_MAIN();
