// The real FFT against FFTW (r2c + c2r, FFTW_MEASURE) and KissFFT (kiss_fftr)
// in one run, for every kernel set this processor can run, and the effect's
// normal block. After the run a table prints the ratios:
//   best/FFTW     forward + inverse of the best set over FFTW's r2c + c2r
//                 (goals at 4096: single at most 1.2, double at most 1.5)
//   best/faithful never above 1 from 16 to 32768
//   block         forward, the effect's MultiplySpectra, inverse, RescaleData
//                 at 4096 points, in ns per output sample (2048 per block) per
//                 channel; goal at most 4.
// FFTW and KissFFT are benchmark-only; without them their rows are skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "effect/VornelVST.h"
#include "fft/DFFTFast.h"
#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

#if VORNEL_BENCH_FFTW
#include <fftw3.h>
#endif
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

template <class T>
void BM_Vornel(benchmark::State& state, TFFTKernelSet Set) {
  const int N = static_cast<int>(state.range(0));
  SelectFFTKernelSet(Set);
  typename TPrecision<T>::TFFT fft(N);
  TDynArray<T> signal(N), spectrum(N), back(N);
  FillSignal(signal.Data(), N);
  for (auto _ : state) {
    fft.ForwardTransform(spectrum.Data(), signal.Data());
    fft.InverseTransform(spectrum.Data(), back.Data());
    benchmark::DoNotOptimize(back.Data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
}

template <class T>
void BM_Block(benchmark::State& state, TFFTKernelSet Set) {
  const int N = BlockLength, h = N / 2;
  SelectFFTKernelSet(Set);
  typename TPrecision<T>::TFFT fft(N);
  TDynArray<T> filter(N), block(N), spectrum(N), out(N);
  for (int i = 0; i < h; ++i) block[i] = static_cast<T>(1.0 / (1 + i));  // some response in the first half
  fft.ForwardTransform(filter.Data(), block.Data());
  FillSignal(block.Data(), N);
  for (auto _ : state) {
    fft.ForwardTransform(spectrum.Data(), block.Data());
    MultiplySpectra(filter.Data(), spectrum.Data(), h);
    fft.InverseTransform(spectrum.Data(), out.Data());
    fft.RescaleData(out.Data());
    benchmark::DoNotOptimize(out.Data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * h);
}

#if VORNEL_BENCH_FFTW
void BM_FFTWSingle(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  float* x = fftwf_alloc_real(N);
  fftwf_complex* X = fftwf_alloc_complex(N / 2 + 1);
  float* y = fftwf_alloc_real(N);
  const fftwf_plan fwd = fftwf_plan_dft_r2c_1d(N, x, X, FFTW_MEASURE);
  const fftwf_plan inv = fftwf_plan_dft_c2r_1d(N, X, y, FFTW_MEASURE);
  FillSignal(x, N);  // MEASURE overwrote the arrays
  for (auto _ : state) {
    fftwf_execute(fwd);
    fftwf_execute(inv);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(x);
  fftwf_free(X);
  fftwf_free(y);
}

void BM_FFTWDouble(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  double* x = fftw_alloc_real(N);
  fftw_complex* X = fftw_alloc_complex(N / 2 + 1);
  double* y = fftw_alloc_real(N);
  const fftw_plan fwd = fftw_plan_dft_r2c_1d(N, x, X, FFTW_MEASURE);
  const fftw_plan inv = fftw_plan_dft_c2r_1d(N, X, y, FFTW_MEASURE);
  FillSignal(x, N);
  for (auto _ : state) {
    fftw_execute(fwd);
    fftw_execute(inv);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
  fftw_destroy_plan(fwd);
  fftw_destroy_plan(inv);
  fftw_free(x);
  fftw_free(X);
  fftw_free(y);
}
#endif

#if VORNEL_BENCH_KISSFFT
void BM_KissSingle(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  kiss_fftr_cfg fwd = kiss_fftr_alloc(N, 0, nullptr, nullptr);
  kiss_fftr_cfg inv = kiss_fftr_alloc(N, 1, nullptr, nullptr);
  std::vector<float> x(N), y(N);
  std::vector<kiss_fft_cpx> X(N / 2 + 1);
  FillSignal(x.data(), N);
  for (auto _ : state) {
    kiss_fftr(fwd, x.data(), X.data());
    kiss_fftri(inv, X.data(), y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
  kiss_fftr_free(fwd);
  kiss_fftr_free(inv);
}
#endif

// Keeps the real time per iteration of every run by name for the ratio
// table (run with --benchmark_repetitions=N to take the best of N).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        // The fastest repetition: the machine's other load only ever adds time.
        const std::string name = r.run_name.str();
        const auto it = FTimes.find(name);
        const double t = r.GetAdjustedRealTime();
        if (it == FTimes.end() || t < it->second) FTimes[name] = t;
      }
    ConsoleReporter::ReportRuns(reports);
  }
  // ns per iteration, or a negative value when the run is missing.
  double Time(const std::string& name) const {
    const auto it = FTimes.find(name);
    return it == FTimes.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> FTimes;
};

std::string Name(const char* what, const char* precision, const char* set, int N) {
  std::string s = std::string(what) + "/" + precision;
  if (set) s += std::string("/") + set;
  if (N) s += "/" + std::to_string(N);
  return s;
}

// Per length, every set and the references side by side, so that the
// machine's changing load falls alike on the times a ratio compares.
template <class T>
void Register(const std::vector<TFFTKernelSet>& sets, benchmark::internal::Function* fftw,
              benchmark::internal::Function* kiss) {
  const char* p = TPrecision<T>::Name;
  for (int N = MinLength; N <= MaxLength; N *= 2) {
    for (TFFTKernelSet set : sets)
      benchmark::RegisterBenchmark(Name("Vornel", p, SetName(set), 0).c_str(), BM_Vornel<T>, set)->Arg(N);
    if (fftw) benchmark::RegisterBenchmark(Name("FFTW", p, nullptr, 0).c_str(), fftw)->Arg(N);
    if (kiss) benchmark::RegisterBenchmark(Name("Kiss", p, nullptr, 0).c_str(), kiss)->Arg(N);
  }
  for (TFFTKernelSet set : sets)
    benchmark::RegisterBenchmark(Name("Block", p, SetName(set), 0).c_str(), BM_Block<T>, set);
}

void PrintRatio(double num, double den) {
  if (num > 0 && den > 0)
    std::printf(" %9.3f", num / den);
  else
    std::printf(" %9s", "-");
}

template <class T>
void PrintTable(const TRatioReporter& rep, TFFTKernelSet best) {
  const char* p = TPrecision<T>::Name;
  std::printf("\n%s precision, best set %s: forward + inverse time ratios\n", p, SetName(best));
  std::printf("%7s %12s %9s %9s %9s\n", "N", "best ns", "/FFTW", "/Kiss", "/faithful");
  for (int N = MinLength; N <= MaxLength; N *= 2) {
    const double t = rep.Time(Name("Vornel", p, SetName(best), N));
    std::printf("%7d %12.1f", N, t);
    PrintRatio(t, rep.Time(Name("FFTW", p, nullptr, N)));
    PrintRatio(t, rep.Time(Name("Kiss", p, nullptr, N)));
    PrintRatio(t, rep.Time(Name("Vornel", p, "faithful", N)));
    std::printf("\n");
  }
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2}) {
    const double t = rep.Time(Name("Block", p, SetName(set), 0));
    if (t > 0)
      std::printf("block %s %s: %.3f ns per sample per channel\n", p, SetName(set), t / (BlockLength / 2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const TFFTKernelSet best = BestFFTKernelSet();
  std::vector<TFFTKernelSet> sets;
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2})
    if (FFTKernelSetAvailable(set)) sets.push_back(set);
  benchmark::internal::Function* fftwSingle = nullptr;
  benchmark::internal::Function* fftwDouble = nullptr;
  benchmark::internal::Function* kissSingle = nullptr;
#if VORNEL_BENCH_FFTW
  fftwSingle = BM_FFTWSingle;
  fftwDouble = BM_FFTWDouble;
#else
  std::printf("FFTW not found at configuration: no FFTW rows\n");
#endif
#if VORNEL_BENCH_KISSFFT
  kissSingle = BM_KissSingle;
#else
  std::printf("KissFFT not found at configuration: no KissFFT rows\n");
#endif
  Register<float>(sets, fftwSingle, kissSingle);
  Register<double>(sets, fftwDouble, nullptr);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable<float>(reporter, best);
  PrintTable<double>(reporter, best);
  SelectFFTKernelSet(best);
  benchmark::Shutdown();
  return 0;
}
