#include "fft/DFFTFast.h"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "fft/DFFTR.h"

namespace vornel {

namespace {

bool DetectAVX2FMA() noexcept {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // Needed when the first object is made by a static constructor.
  __builtin_cpu_init();
  // GCC's test includes the operating system's saving of the AVX state.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool ProcessorHasAVX2FMA() noexcept {
  static const bool has = DetectAVX2FMA();
  return has;
}

std::atomic<int> SelectedSet{-1};  // -1: the best available

}  // namespace

bool FFTKernelSetAvailable(TFFTKernelSet Value) noexcept {
  switch (Value) {
    case fksFaithful:
    case fksSSE2:
      return true;
    case fksAVX2:
      return ProcessorHasAVX2FMA();
  }
  return false;
}

TFFTKernelSet BestFFTKernelSet() noexcept { return ProcessorHasAVX2FMA() ? fksAVX2 : fksSSE2; }

void SelectFFTKernelSet(TFFTKernelSet Value) {
  if (Value > fksAVX2 || !FFTKernelSetAvailable(Value))
    throw std::invalid_argument("FFT kernel set not available on this processor");
  SelectedSet.store(Value);
}

TFFTKernelSet SelectedFFTKernelSet() noexcept {
  const int v = SelectedSet.load();
  return v < 0 ? BestFFTKernelSet() : static_cast<TFFTKernelSet>(v);
}

namespace {

template <class T>
void MultiplyPackedFaithful(const T* F, T* S, int h) noexcept {
  S[0] = F[0] * S[0];
  for (int k = 1; k < h; ++k) {
    const T a = F[k], b = F[h + k], c = S[k], d = S[h + k];
    S[k] = a * c - b * d;
    S[h + k] = a * d + b * c;
  }
  S[h] = F[h] * S[h];
}

template <class T>
void MultiplyPackedSelected(const T* F, T* S, int h) noexcept {
  switch (SelectedFFTKernelSet()) {
    case fksFaithful: return MultiplyPackedFaithful(F, S, h);
    case fksSSE2: return fftfast::MultiplyPackedSSE2(F, S, h);
    case fksAVX2: return fftfast::MultiplyPackedAVX2(F, S, h);
  }
}

}  // namespace

void MultiplyPackedSpectra(const float* Filter, float* Signal, int Half) noexcept {
  MultiplyPackedSelected(Filter, Signal, Half);
}
void MultiplyPackedSpectra(const double* Filter, double* Signal, int Half) noexcept {
  MultiplyPackedSelected(Filter, Signal, Half);
}

namespace fftfast {

namespace {

// Longest length the fast kernels take: their tables stay far inside int.
constexpr int MaxFastLength = 1 << 24;

// cos and sin of 2 pi j / n for the divisors n of one length N, reduced to
// the first quadrant so that the quarter points come out exact. The quarter
// wave of N comes from one table that N/4 evaluations in long double fill,
// so that a plan costs few trigonometric calls; past TabledQuarter points
// each root is evaluated on its own instead.
class TUnitRoots {
 public:
  static constexpr long long TabledQuarter = 1 << 14;

  explicit TUnitRoots(long long N) : FN(N), FPi(std::acos(-1.0L)) {
    const long long quarter = N / 4;
    if (quarter <= TabledQuarter) {
      FCos.resize(static_cast<std::size_t>(quarter) + 1);
      for (long long i = 0; i <= quarter; ++i) FCos[i] = Cos(i);
    }
  }

  // n divides N and is at least 2.
  void operator()(long long j, long long n, long double& c, long double& s) const {
    const long long quarter = FN / 4;
    j = (j % n) * (FN / n);
    const long long q = j / quarter, r = j % quarter;
    const long double c0 = FCos.empty() ? Cos(r) : FCos[r];
    const long double s0 = FCos.empty() ? Cos(quarter - r) : FCos[quarter - r];
    switch (q) {
      case 0: c = c0; s = s0; break;
      case 1: c = -s0; s = c0; break;
      case 2: c = -c0; s = -s0; break;
      default: c = s0; s = -c0; break;
    }
  }

 private:
  // cos(2 pi i / N) for i = 0 .. N/4, the end exact
  long double Cos(long long i) const {
    if (4 * i == FN) return 0.0L;
    return std::cos(2.0L * FPi * static_cast<long double>(i) / static_cast<long double>(FN));
  }

  long long FN;
  long double FPi;
  std::vector<long double> FCos;
};

// Vector width of the set in values of T.
template <class T>
int LanesOf(TFFTKernelSet Set) {
  return static_cast<int>((Set == fksAVX2 ? 32 : 16) / sizeof(T));
}

// The lane order the set's de-interleave leaves.
template <class T>
const int* LaneOrder(TFFTKernelSet Set) {
  if (Set != fksAVX2) return LaneOrderNatural;
  return sizeof(T) == sizeof(float) ? LaneOrderAVX2Single : LaneOrderAVX2Double;
}

// The radices of the element passes over 2^k elements: eights, then a four
// (k = 3j + 2), two fours (k = 3j + 1 >= 4) or a two (k = 1).
int PassRadices(int k, int* radices) {
  int count = 0;
  const int fours = k % 3 == 2 ? 1 : (k % 3 == 1 && k >= 4 ? 2 : 0);
  const int twos = k == 1 ? 1 : 0;
  for (int rest = k - 2 * fours - twos; rest > 0; rest -= 3) radices[count++] = 8;
  for (int i = 0; i < fours; ++i) radices[count++] = 4;
  if (twos) radices[count++] = 2;
  return count;
}

// Appends the passes of the radices to a schedule over K elements, with their
// twiddles from size on; returns the new size.
int AddStages(TFastStage* stages, std::int32_t& count, const int* radices, int passes, int K, int size) {
  int n = K, s = 1;
  for (int i = 0; i < count; ++i) n /= stages[i].Radix, s *= stages[i].Radix;
  for (int i = 0; i < passes; ++i) {
    TFastStage& st = stages[count++];
    st.Radix = radices[i];
    st.N = n;
    st.S = s;
    st.Tw = size;
    size += 2 * (st.Radix - 1) * (n / st.Radix);
    n /= st.Radix;
    s *= st.Radix;
  }
  return size;
}

}  // namespace

template <class T>
TFastPlan<T> BuildFastPlan(int N, TFFTKernelSet Set) {
  TFastPlan<T> plan;
  if (Set == fksFaithful || N > MaxFastLength) return plan;
  int W = LanesOf<T>(Set);
  // The transposing passes need K = M / W >= W; a short length drops to SSE2
  // before it drops to the faithful kernels, which are as fast below 32
  // points.
  if (Set == fksAVX2 && N < 2 * W * W) {
    Set = fksSSE2;
    W = LanesOf<T>(Set);
  }
  if (N < 2 * W * W || N < 32) return plan;
  const int M = N / 2, K = M / W, k = BitCountOfLength(K);

  TFastLayout<T>& L = plan.Layout;
  L.M = M;
  L.K = K;
  int size = 0;
  L.LaneTw = size;
  size += 2 * (W - 1) * K;
  int radices[16];
  size = AddStages(L.ForwardStages, L.ForwardCount, radices, PassRadices(k, radices), K, size);
  // The inverse merges in a first pass of radix 4 (2 for two elements), or 8
  // where that saves a pass and the elements are few enough for the longer
  // strides of eights to stay cheap.
  int merge = k >= 2 ? 4 : 2;
  if (k >= 3 && K <= 512 && PassRadices(k - 3, radices) < PassRadices(k - 2, radices)) merge = 8;
  size = AddStages(L.InverseStages, L.InverseCount, &merge, 1, K, size);
  size = AddStages(L.InverseStages, L.InverseCount, radices, PassRadices(k - BitCountOfLength(merge), radices), K,
                   size);
  L.PostTw = size;
  size += 2 * (M / 2 + 1);
  L.MergeTw = size;
  size += 2 * M;

  plan.Storage.SetLength(size);
  T* table = plan.Storage.Data();
  // w^e with w = e^(-2 pi i / n), as (re, im); every n divides N.
  const TUnitRoots unitRoot(N);
  auto root = [&](long long e, long long n, T& re, T& im) {
    long double c, s;
    unitRoot(e, n, c, s);
    re = static_cast<T>(c);
    im = static_cast<T>(-s);
  };
  const int* sigma = LaneOrder<T>(Set);
  for (int b = 0; b < K / W; ++b) {
    T* tw = table + L.LaneTw + 2 * (W - 1) * W * b;
    for (int f = 1; f < W; ++f)
      for (int l = 0; l < W; ++l)
        root(static_cast<long long>(W * b + sigma[l]) * f, M, tw[(2 * f - 2) * W + l], tw[(2 * f - 1) * W + l]);
  }
  for (const auto& [stages, count] : {std::pair{L.ForwardStages, L.ForwardCount}, std::pair{L.InverseStages, L.InverseCount}})
    for (int i = 0; i < count; ++i) {
      const TFastStage& st = stages[i];
      for (int p = 0; p < st.N / st.Radix; ++p) {
        T* tw = table + st.Tw + 2 * (st.Radix - 1) * p;
        for (int j = 1; j < st.Radix; ++j) root(static_cast<long long>(p) * j, st.N, tw[2 * j - 2], tw[2 * j - 1]);
      }
    }
  T* hc = table + L.PostTw;
  T* hs = hc + M / 2 + 1;
  for (int i = 0; i <= M / 2; ++i) {
    long double c, s;
    unitRoot(i, N, c, s);
    hc[i] = static_cast<T>(0.5L * c);
    hs[i] = static_cast<T>(0.5L * s);
  }
  for (int i = 0; i < M; ++i) {
    long double c, s;
    unitRoot(i, N, c, s);
    T* mt = table + L.MergeTw + 2 * W * (i / W) + i % W;
    mt[0] = static_cast<T>(c);
    mt[W] = static_cast<T>(s);
  }
  L.Table = table;
  plan.KernelSet = Set;
  // Set is SSE2 or AVX2 here; the overloads of T are taken.
  if (Set == fksSSE2) {
    plan.Forward = &ForwardSSE2;
    plan.Inverse = &InverseSSE2;
  } else {
    plan.Forward = &ForwardAVX2;
    plan.Inverse = &InverseAVX2;
  }
  return plan;
}

template TFastPlan<float> BuildFastPlan<float>(int N, TFFTKernelSet Set);
template TFastPlan<double> BuildFastPlan<double>(int N, TFFTKernelSet Set);

}  // namespace fftfast
}  // namespace vornel
