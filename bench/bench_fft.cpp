// The real FFT against FFTW (FFTW_MEASURE) in interleaved loops: per
// precision and length one comparison in which every contender runs in turn
// with FFTW's r2c + c2r, so that the ratios do not move with the machine's
// load. Contenders: forward + inverse of every kernel set this processor can
// run, FFTW's halfcomplex transform (r2r R2HC + HC2R) and, in single
// precision, KissFFT (kiss_fftr). Ratios, time over time:
//   <set>/FFTW         goals: the best set at most 0.9 at 4096 in double and
//                      never above 1 from 64 to 32768
//   FFTW-HC/<best>     goal: at least 3 in both precisions
//   <best>/faithful    never above 1 from 16 to 32768
// and the effect's block steps at 4096 (forward, MultiplySpectra with the
// filter divided by N, inverse) against the same on FFTW (r2c, product, c2r,
// rescale). The table at the end gives each ratio's minimum and median over
// the repetitions (--benchmark_repetitions=N).
//
// FFTW and KissFFT are benchmark-only; without them their contenders are
// left out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/BenchFFTW.h"
#include "bench/BenchInterleaved.h"
#include "effect/VornelVST.h"
#include "fft/DFFTFast.h"
#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

#if VORNEL_BENCH_KISSFFT
#include <kiss_fftr.h>
#endif

namespace {

using namespace vornel;

constexpr int MinLength = 16, MaxLength = 32768, BlockLength = 4096;

template <class T>
void FillSignal(T* p, int N) {
  for (int i = 0; i < N; ++i) p[i] = static_cast<T>((i * 7919 % 2003) / 1001.5 - 1.0);
}

const char* SetName(TFFTKernelSet Set) {
  switch (Set) {
    case fksFaithful: return "faithful";
    case fksSSE2: return "sse2";
    case fksAVX2: return "avx2";
  }
  return "?";
}

template <class T> struct TPrecision;
template <> struct TPrecision<float> {
  using TFFT = TFFTRealSingle;
  static constexpr const char* Name = "single";
};
template <> struct TPrecision<double> {
  using TFFT = TFFTRealDouble;
  static constexpr const char* Name = "double";
};

// What one contender's loop runs, with what it touches.
struct TResource {
  virtual ~TResource() = default;
  virtual void Run() = 0;
};

// Forward + inverse of one kernel set.
template <class T>
struct TVornelRun : TResource {
  TVornelRun(int N, TFFTKernelSet Set) : Signal(N), Spectrum(N), Back(N) {
    SelectFFTKernelSet(Set);
    FFT = std::make_unique<typename TPrecision<T>::TFFT>(N);
    FillSignal(Signal.Data(), N);
  }
  void Run() override {
    FFT->ForwardTransform(Spectrum.Data(), Signal.Data());
    FFT->InverseTransform(Spectrum.Data(), Back.Data());
    benchmark::DoNotOptimize(Back.Data());
  }
  std::unique_ptr<typename TPrecision<T>::TFFT> FFT;
  TDynArray<T> Signal, Spectrum, Back;
};

#if VORNEL_BENCH_FFTW
using bench::TFFTW;

// A forward and an inverse FFTW transform through a spectrum of S values:
// r2c + c2r (Halfcomplex false) or the halfcomplex r2r pair.
template <class T, bool Halfcomplex>
struct TFFTWPairRun : TResource {
  using F = TFFTW<T>;
  using TSpectrum = std::conditional_t<Halfcomplex, T, typename F::Complex>;
  // Allocated as a user would: input, spectrum, output.
  explicit TFFTWPairRun(int N) : X(F::Real(N)), Spectrum(AllocSpectrum(N)), Y(F::Real(N)) {
    std::tie(Forward, Inverse) = bench::BestMeasuredPlans<T>(
        [&] {
          if constexpr (Halfcomplex)
            return std::pair{F::ToHC(N, X, Spectrum), F::FromHC(N, Spectrum, Y)};
          else
            return std::pair{F::R2C(N, X, Spectrum), F::C2R(N, Spectrum, Y)};
        },
        [&](const auto& p) { F::Execute(p.first), F::Execute(p.second); });
    FillSignal(X, N);  // planning wrote the arrays
  }
  ~TFFTWPairRun() override {
    F::Destroy(Forward);
    F::Destroy(Inverse);
    F::Free(X), F::Free(Y), F::Free(Spectrum);
  }
  void Run() override {
    F::Execute(Forward);
    F::Execute(Inverse);
    benchmark::DoNotOptimize(Y);
  }
  static TSpectrum* AllocSpectrum(int N) {
    if constexpr (Halfcomplex)
      return F::Real(N);
    else
      return F::Cplx(N / 2 + 1);
  }
  T* X;
  TSpectrum* Spectrum;
  T* Y;
  typename F::Plan Forward, Inverse;
};
template <class T>
using TFFTWRun = TFFTWPairRun<T, false>;
template <class T>
using TFFTWHalfcomplexRun = TFFTWPairRun<T, true>;

// The effect's block steps on FFTW: r2c, product, c2r, rescale.
template <class T>
struct TFFTWBlockRun : TResource {
  using F = TFFTW<T>;
  static constexpr int N = BlockLength, H = N / 2;
  TFFTWBlockRun() : X(F::Real(N)), Spectrum(F::Cplx(H + 1)), Y(F::Real(N)), Filter(F::Cplx(H + 1)) {
    std::tie(Forward, Inverse) = bench::BestMeasuredPlans<T>(
        [&] { return std::pair{F::R2C(N, X, Spectrum), F::C2R(N, Spectrum, Y)}; },
        [&](const auto& p) { F::Execute(p.first), F::Execute(p.second); });
    for (int i = 0; i < N; ++i) X[i] = i < H ? static_cast<T>(1.0 / (1 + i)) : T(0);
    F::Execute(Forward);
    for (int k = 0; k <= H; ++k) Filter[k][0] = Spectrum[k][0], Filter[k][1] = Spectrum[k][1];
    FillSignal(X, N);
  }
  ~TFFTWBlockRun() override {
    F::Destroy(Forward);
    F::Destroy(Inverse);
    F::Free(X), F::Free(Y), F::Free(Spectrum), F::Free(Filter);
  }
  void Run() override {
    F::Execute(Forward);
    for (int k = 0; k <= H; ++k) {
      const T a = Filter[k][0], b = Filter[k][1], c = Spectrum[k][0], d = Spectrum[k][1];
      Spectrum[k][0] = a * c - b * d;
      Spectrum[k][1] = a * d + b * c;
    }
    F::Execute(Inverse);
    const T scale = T(1) / N;
    for (int i = 0; i < N; ++i) Y[i] *= scale;
    benchmark::DoNotOptimize(Y);
  }
  T* X;
  typename F::Complex* Spectrum;
  T* Y;
  typename F::Complex* Filter;
  typename F::Plan Forward, Inverse;
};
#endif

#if VORNEL_BENCH_KISSFFT
struct TKissRun : TResource {
  explicit TKissRun(int N) : X(N), Y(N), Spectrum(N / 2 + 1) {
    Forward = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    Inverse = kiss_fftr_alloc(N, 1, nullptr, nullptr);
    FillSignal(X.data(), N);
  }
  ~TKissRun() override {
    kiss_fftr_free(Forward);
    kiss_fftr_free(Inverse);
  }
  void Run() override {
    kiss_fftr(Forward, X.data(), Spectrum.data());
    kiss_fftri(Inverse, Spectrum.data(), Y.data());
    benchmark::DoNotOptimize(Y.data());
  }
  kiss_fftr_cfg Forward, Inverse;
  std::vector<float> X, Y;
  std::vector<kiss_fft_cpx> Spectrum;
};
#endif

// The effect's block steps with one kernel set: forward, the product with a
// filter spectrum divided by N, inverse.
template <class T>
struct TVornelBlockRun : TResource {
  static constexpr int N = BlockLength, H = N / 2;
  explicit TVornelBlockRun(TFFTKernelSet Set) : Filter(N), Block(N), Spectrum(N), Out(N) {
    SelectFFTKernelSet(Set);
    FFT = std::make_unique<typename TPrecision<T>::TFFT>(N);
    for (int i = 0; i < H; ++i) Block[i] = static_cast<T>(1.0 / (1 + i));  // some response in the first half
    FFT->ForwardTransform(Filter.Data(), Block.Data());
    FFT->RescaleData(Filter.Data());
    FillSignal(Block.Data(), N);
  }
  void Run() override {
    FFT->ForwardTransform(Spectrum.Data(), Block.Data());
    MultiplySpectra(Filter.Data(), Spectrum.Data(), H);
    FFT->InverseTransform(Spectrum.Data(), Out.Data());
    benchmark::DoNotOptimize(Out.Data());
  }
  std::unique_ptr<typename TPrecision<T>::TFFT> FFT;
  TDynArray<T> Filter, Block, Spectrum, Out;
};

// One FFTW reference per kind and length for the whole run: planning them
// is slow, and the benchmark functions run more than once.
template <class R, class... A>
R* Shared(A... args) {
  static std::map<std::tuple<A...>, std::unique_ptr<R>> made;
  auto& r = made[std::tuple<A...>(args...)];
  if (!r) r = std::make_unique<R>(args...);
  return r.get();
}

// A contender by name: a kernel set, or one of the references.
template <class T>
std::unique_ptr<TResource> MakeRun(const std::string& name, int N, TResource** shared) {
  *shared = nullptr;
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2})
    if (name == SetName(set)) return std::make_unique<TVornelRun<T>>(N, set);
#if VORNEL_BENCH_FFTW
  if (name == "FFTW") *shared = Shared<TFFTWRun<T>>(N);
  if (name == "FFTW-HC") *shared = Shared<TFFTWHalfcomplexRun<T>>(N);
#endif
#if VORNEL_BENCH_KISSFFT
  if constexpr (sizeof(T) == sizeof(float))
    if (name == "Kiss") return std::make_unique<TKissRun>(N);
#endif
  return nullptr;
}

template <class R>
bench::TContender Contender(const std::string& name, R* r) {
  return {name, [r] { r->Run(); }};
}

// Forward + inverse of Num against Den, interleaved; the ratio Num/Den.
template <class T>
void Transforms(benchmark::State& state, std::string num, std::string den) {
  const int N = static_cast<int>(state.range(0));
  TResource *sharedNum, *sharedDen;
  std::unique_ptr<TResource> ownNum = MakeRun<T>(num, N, &sharedNum);
  std::unique_ptr<TResource> ownDen = MakeRun<T>(den, N, &sharedDen);
  SelectFFTKernelSet(BestFFTKernelSet());
  TResource* a = ownNum ? ownNum.get() : sharedNum;
  TResource* b = ownDen ? ownDen.get() : sharedDen;
  bench::RunInterleaved(state, {{num, [a] { a->Run(); }}, {den, [b] { b->Run(); }}}, {{0, 1}});
}

// The effect's block steps of one kernel set against FFTW's.
template <class T>
void Block(benchmark::State& state, TFFTKernelSet set) {
  TVornelBlockRun<T> vornel(set);
  SelectFFTKernelSet(BestFFTKernelSet());
  std::vector<bench::TContender> contenders = {Contender(SetName(set), &vornel)};
#if VORNEL_BENCH_FFTW
  contenders.push_back(Contender("FFTW", Shared<TFFTWBlockRun<T>>()));
#endif
  // ns per output sample: a block hands out N/2 samples.
  bench::RunInterleaved(state, contenders, contenders.size() > 1 ? std::vector<bench::TRatio>{{0, 1}} : std::vector<bench::TRatio>{},
                        BlockLength / 2);
}

// The comparisons this build and processor can run, by precision and length.
template <class T>
void Register() {
  const char* p = TPrecision<T>::Name;
  std::vector<std::string> sets;
  for (TFFTKernelSet set : {fksAVX2, fksSSE2, fksFaithful})
    if (FFTKernelSetAvailable(set)) sets.push_back(SetName(set));
  const std::string best = sets.front();
  std::vector<std::pair<std::string, std::string>> pairs;
#if VORNEL_BENCH_FFTW
  for (const std::string& set : sets) pairs.push_back({set, "FFTW"});
  pairs.push_back({"FFTW-HC", best});
#endif
#if VORNEL_BENCH_KISSFFT
  if constexpr (sizeof(T) == sizeof(float)) pairs.push_back({"Kiss", best});
#endif
  pairs.push_back({best, "faithful"});
  for (const auto& [num, den] : pairs)
    for (int N = MinLength; N <= MaxLength; N *= 2)
      benchmark::RegisterBenchmark((std::string("Transforms/") + p + "/" + num + ":" + den).c_str(), Transforms<T>,
                                   num, den)
          ->Arg(N);
  for (TFFTKernelSet set : {fksAVX2, fksSSE2, fksFaithful})
    if (FFTKernelSetAvailable(set))
      benchmark::RegisterBenchmark((std::string("Block/") + p + "/" + SetName(set)).c_str(), Block<T>, set);
}

}  // namespace

int main(int argc, char** argv) {
#if !VORNEL_BENCH_FFTW
  std::printf("FFTW not found at configuration: no FFTW contenders\n");
#endif
#if !VORNEL_BENCH_KISSFFT
  std::printf("KissFFT not found at configuration: no KissFFT contender\n");
#endif
  Register<float>();
  Register<double>();
  return vornel::bench::RunBenchmarks(argc, argv);
}
