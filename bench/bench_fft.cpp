// Forward plus inverse real FFT of one block, both precisions.
#include <benchmark/benchmark.h>

#include <vector>

#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

namespace {

template <class TFFT, class T>
void BM_ForwardInverse(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  TFFT fft(N);
  std::vector<T> signal(N), spectrum(N), back(N);
  for (int i = 0; i < N; ++i) signal[i] = static_cast<T>((i * 7919 % 2003) / 1001.5 - 1.0);
  for (auto _ : state) {
    fft.ForwardTransform(spectrum.data(), signal.data());
    fft.InverseTransform(spectrum.data(), back.data());
    benchmark::DoNotOptimize(back.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
}

BENCHMARK_TEMPLATE(BM_ForwardInverse, vornel::TFFTRealSingle, float)->Arg(256)->Arg(4096)->Arg(32768);
BENCHMARK_TEMPLATE(BM_ForwardInverse, vornel::TFFTRealDouble, double)->Arg(256)->Arg(4096)->Arg(32768);

}  // namespace

BENCHMARK_MAIN();
