// The effect's block path as a host drives it: stereo at 44.1 kHz through
// the record's processReplacing and processDoubleReplacing, in host blocks of
// 4096 and of 576 samples, interleaved with an overlap-save written on FFTW
// (FFTW_MEASURE) that takes the same steps: the same block buffering, then per
// channel a forward transform, the spectral product, the inverse transform
// and a rescale pass. Counters: ns per sample and channel of each, and their
// ratio (goal for single precision: Vornel/FFTW at most 0.4). The open
// sequence and a filter design, which a filter-change block adds once, are
// timed on their own.
//
// Without FFTW at configuration the comparison rows are skipped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <tuple>
#include <utility>
#include <type_traits>
#include <vector>

#include "bench/BenchFFTW.h"
#include "bench/BenchInterleaved.h"
#include "effect/VornelVST.h"
#include "framework/DVSTEffect.h"


namespace {

using namespace vornel;

constexpr int kChannels = 2;

// Answers the module's version query; called from inside the requests.
TVstIntPtr VORNEL_CDECL BenchHostCallback(PVstEffect, std::int32_t opcode, std::int32_t, TVstIntPtr, void*, float) {
  try {
    return opcode == audioMasterVersion ? 2400 : 0;
  } catch (...) {
    return 0;
  }
}

// The effect opened as a host opens it, with the "Telephone" band-pass.
class THostedEffect {
 public:
  THostedEffect() {
    Module = TVSTModule::Create<TVornelModule>(nullptr);
    Effect = Module->GetEffect();
    Module->SetAudioMaster(&BenchHostCallback);
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, 44100.0f);
    Dispatch(effSetBlockSize, 0, 4096);
    Dispatch(effSetBypass, 0, 0);
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effSetProgram, 0, 1);
  }
  ~THostedEffect() {
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);  // frees the module
  }
  THostedEffect(const THostedEffect&) = delete;
  THostedEffect& operator=(const THostedEffect&) = delete;

  TVstIntPtr Dispatch(std::int32_t opcode, std::int32_t index = 0, TVstIntPtr value = 0, float opt = 0.0f) {
    return Effect->dispatcher(Effect, opcode, index, value, nullptr, opt);
  }
  void Process(float** in, float** out, int frames) { Effect->processReplacing(Effect, in, out, frames); }
  void Process(double** in, double** out, int frames) { Effect->processDoubleReplacing(Effect, in, out, frames); }

  TVornelModule* Module = nullptr;
  PVstEffect Effect = nullptr;
};

// One host block of both channels, filled with noise.
template <class T>
struct THostBlock {
  explicit THostBlock(int frames) : In(kChannels, std::vector<T>(frames)), Out(kChannels, std::vector<T>(frames)) {
    std::uint32_t s = 1u;
    for (auto& channel : In)
      for (T& x : channel) x = static_cast<T>(((s = s * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0);
    for (int c = 0; c < kChannels; ++c) InPtr[c] = In[c].data(), OutPtr[c] = Out[c].data();
  }
  std::vector<std::vector<T>> In, Out;
  T* InPtr[kChannels];
  T* OutPtr[kChannels];
};

#if VORNEL_BENCH_FFTW
using bench::TFFTW;

// Overlap-save on FFTW with the framework's block buffering: host samples go
// into a block of N whose last O samples start the next one, and the output
// of the last full block is handed out. The filter is the effect's, taken
// from its packed spectrum.
template <class T>
class TFFTWOverlapSave {
 public:
  using F = TFFTW<T>;
  static constexpr int N = 4096, O = 2048, H = N / 2;

  explicit TFFTWOverlapSave(const T* packedFilter, T packedScale) {
    for (int c = 0; c < kChannels; ++c) {
      FIn[c] = F::Real(N);
      FOut[c] = F::Real(N);
      std::fill_n(FIn[c], N, T(0));
      std::fill_n(FOut[c], N, T(0));
    }
    FSpectrum = F::Cplx(H + 1);
    FFilter = F::Cplx(H + 1);
    std::tie(FForward, FInverse) = bench::BestMeasuredPlans<T>(
        [&] { return std::pair{F::R2C(N, FIn[0], FSpectrum), F::C2R(N, FSpectrum, FOut[0])}; },
        [&](const auto& p) { F::R2C(p.first, FIn[0], FSpectrum), F::C2R(p.second, FSpectrum, FOut[0]); });
    std::fill_n(FIn[0], N, T(0));  // planning wrote the arrays
    std::fill_n(FOut[0], N, T(0));
    // The packed pair (F[k], F[H+k]) is the conjugate of X[k].
    FFilter[0][0] = packedFilter[0] * packedScale, FFilter[0][1] = 0;
    FFilter[H][0] = packedFilter[H] * packedScale, FFilter[H][1] = 0;
    for (int k = 1; k < H; ++k) {
      FFilter[k][0] = packedFilter[k] * packedScale;
      FFilter[k][1] = -packedFilter[H + k] * packedScale;
    }
  }
  ~TFFTWOverlapSave() {
    F::Destroy(FForward);
    F::Destroy(FInverse);
    for (int c = 0; c < kChannels; ++c) F::Free(FIn[c]), F::Free(FOut[c]);
    F::Free(FSpectrum);
    F::Free(FFilter);
  }
  TFFTWOverlapSave(const TFFTWOverlapSave&) = delete;
  TFFTWOverlapSave& operator=(const TFFTWOverlapSave&) = delete;

  // Back to an empty stream.
  void Reset() {
    for (int c = 0; c < kChannels; ++c) std::fill_n(FIn[c], N, T(0)), std::fill_n(FOut[c], N, T(0));
    FPosition = O;
  }

  void Process(T** inputs, T** outputs, int frames) {
    int pos = 0;
    while (pos < frames) {
      const int k = std::min(frames - pos, N - FPosition);
      for (int c = 0; c < kChannels; ++c) {
        std::memcpy(FIn[c] + FPosition, inputs[c] + pos, sizeof(T) * k);
        std::memcpy(outputs[c] + pos, FOut[c] + FPosition, sizeof(T) * k);
      }
      pos += k;
      FPosition += k;
      if (FPosition == N) {
        for (int c = 0; c < kChannels; ++c) Filter(FIn[c], FOut[c]);
        for (int c = 0; c < kChannels; ++c) std::memmove(FIn[c], FIn[c] + (N - O), sizeof(T) * O);
        FPosition = O;
      }
    }
  }

 private:
  void Filter(T* in, T* out) {
    F::R2C(FForward, in, FSpectrum);
    for (int k = 0; k <= H; ++k) {
      const T a = FFilter[k][0], b = FFilter[k][1], c = FSpectrum[k][0], d = FSpectrum[k][1];
      FSpectrum[k][0] = a * c - b * d;
      FSpectrum[k][1] = a * d + b * c;
    }
    F::C2R(FInverse, FSpectrum, out);
    const T scale = T(1) / N;
    for (int i = 0; i < N; ++i) out[i] *= scale;
  }

  T* FIn[kChannels];
  T* FOut[kChannels];
  typename F::Complex* FSpectrum;
  typename F::Complex* FFilter;
  typename F::Plan FForward, FInverse;
  int FPosition = O;
};

// The path's filter spectrum, packed; times EffectFilterScale it is the
// unscaled spectrum of the taps.
constexpr double EffectFilterScale = 4096;
template <class T>
const T* EffectFilter(const THostedEffect& e) {
  if constexpr (std::is_same_v<T, float>)
    return e.Module->FilterSpectrum.Data();
  else
    return e.Module->FilterSpectrumDouble.Data();
}
#endif

// The effect against the FFTW overlap-save, per host block length.
template <class T>
void BlockPath(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  THostedEffect effect;
  THostBlock<T> block(frames);
  // Past the filter-change block that the program change asked for.
  for (int i = 0; i < 8; ++i) effect.Process(block.InPtr, block.OutPtr, frames);
  std::vector<bench::TContender> contenders = {
      {"Vornel", [&] { effect.Process(block.InPtr, block.OutPtr, frames); }}};
  std::vector<bench::TRatio> ratios;
#if VORNEL_BENCH_FFTW
  THostBlock<T> other(frames);
  // Planned once per precision: planning is slow, and the benchmark function
  // runs more than once.
  static TFFTWOverlapSave<T> fftw(EffectFilter<T>(effect), static_cast<T>(EffectFilterScale));
  fftw.Reset();
  // Both must compute the same stream: compare after both have filled.
  for (int i = 0; i < 8; ++i) {
    effect.Process(block.InPtr, block.OutPtr, frames);
    fftw.Process(other.InPtr, other.OutPtr, frames);
  }
  double worst = 0;
  for (int c = 0; c < kChannels; ++c)
    for (int i = 0; i < frames; ++i) worst = std::max(worst, std::fabs(double(block.Out[c][i]) - other.Out[c][i]));
  if (worst > 1e-3) {
    state.SkipWithError("the FFTW overlap-save computes another stream");
    return;
  }
  contenders.push_back({"FFTW", [&] { fftw.Process(other.InPtr, other.OutPtr, frames); }});
  ratios.push_back({0, 1});
#endif
  // A batch of calls covers whole blocks: lcm(frames, hop) / frames calls.
  const int hop = 2048;
  int period = hop / std::gcd(frames, hop);
  bench::RunInterleaved(state, contenders, ratios, static_cast<double>(frames) * kChannels, period);
  state.SetItemsProcessed(state.iterations() * frames * kChannels);
}
BENCHMARK_TEMPLATE(BlockPath, float)->Name("BlockPath/single")->Arg(4096)->Arg(576);
BENCHMARK_TEMPLATE(BlockPath, double)->Name("BlockPath/double")->Arg(4096)->Arg(576);

// What a host waits for at the open sequence: the four FFT objects with their
// tables, both designs, and the release at the close.
void OpenAndClose(benchmark::State& state) {
  for (auto _ : state) {
    THostedEffect effect;
    benchmark::DoNotOptimize(effect.Module->FilterSpectrum[0]);
  }
}
BENCHMARK(OpenAndClose)->Unit(benchmark::kMicrosecond);

void DesignFilter(benchmark::State& state) {
  THostedEffect effect;
  for (auto _ : state) {
    effect.Module->DesignFilter();
    benchmark::DoNotOptimize(effect.Module->FilterSpectrum[0]);
  }
}
BENCHMARK(DesignFilter);

}  // namespace

int main(int argc, char** argv) { return vornel::bench::RunBenchmarks(argc, argv); }
