// The block routines per element, every variant side by side, for blocks that
// fit the first-level cache and one that does not. Compare the variants of one
// routine with each other, and runs before and after a change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effect/DBlockRoutines.h"

namespace {

using namespace vornel;

// The values are repeatable and lie in [-1, 1): i * 7919 % 2003 gives 0 to 2002, so i = 0 yields
// -1 and i = 1 yields 1910 / 1001.5 - 1, about 0.907. The product is a 32-bit int, which limits n
// to 271182; the largest size used here, 262144, stays below that.
std::vector<float> Signal(std::int32_t n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) v[i] = static_cast<float>((i * 7919 % 2003) / 1001.5 - 1.0);
  return v;
}

// In floats: 4096 is 16 KiB per buffer, 262144 is 1 MiB. Benchmarks with a source and a
// destination touch twice that.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(64)->Arg(1024)->Arg(4096)->Arg(262144); }

template <TBlockAbsMaxRoutine R>
void BM_AbsMax(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> data = Signal(n);
  // The result is the only effect of the call, so it has to be consumed or the compiler could drop
  // the work.
  for (auto _ : state) benchmark::DoNotOptimize(R(data.data(), n));
  // Counting elements rather than calls makes the rates comparable across block lengths.
  state.SetItemsProcessed(state.iterations() * n);
}

template <TBlockAddRoutine R>
void BM_Add(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> source = Signal(n);
  std::vector<float> dest(source.size(), 0.0f);
  for (auto _ : state) {
    R(source.data(), dest.data(), n);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(dest.data());
  state.SetItemsProcessed(state.iterations() * n);
}

template <TBlockScaleRoutine R>
void BM_Scale(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  std::vector<float> data = Signal(n);
  // The two gains cancel, 1.25 * 0.8 = 1, over each pair of calls. A constant 1.25 would overflow
  // a float after about 400 calls on the same buffer.
  bool up = true;
  for (auto _ : state) {
    R(data.data(), n, up ? 1.25f : 0.8f);  // alternating, so the values stay in range
    up = !up;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(data.data());
  state.SetItemsProcessed(state.iterations() * n);
}

template <TBlockTanhRoutine R>
void BM_Tanh(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> source = Signal(n);
  std::vector<float> dest(source.size());
  for (auto _ : state) {
    R(source.data(), dest.data(), n, 2.0f);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(dest.data());
  state.SetItemsProcessed(state.iterations() * n);
}

// The routine's pointer type comes first because the two kinds take different arguments; if
// constexpr then compiles only the call that fits R.
template <class R, R Routine>
void BM_InPlace(benchmark::State& state) {
  const std::int32_t n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> original = Signal(n);
  // The buffer carries over from one iteration to the next, so a routine added here must not let
  // the values drift.
  std::vector<float> data = original;
  for (auto _ : state) {
    if constexpr (std::is_same_v<R, TBlockNegateRoutine>)
      Routine(data.data(), n);
    else
      Routine(data.data(), n, 1.0f);  // unity gain: the hard clip leaves the signal as it is
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(data.data());
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(BM_AbsMax, BlockAbsMaxFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_AbsMax, BlockAbsMaxCMOV)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_AbsMax, BlockAbsMaxSSE)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Add, BlockAddFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Add, BlockAddSSE)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Add, BlockAdd3DNow)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Scale, BlockScaleFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Scale, BlockScaleSSE)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Scale, BlockScale3DNow)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Tanh, BlockTanhFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Tanh, BlockFastTanhFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_InPlace, TBlockNegateRoutine, BlockNegateFPU)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_InPlace, TBlockHardClipRoutine, BlockHardClipFPU)->Apply(Sizes);

}  // namespace
BENCHMARK_MAIN();
