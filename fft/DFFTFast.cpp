#include "fft/DFFTFast.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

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

namespace fftfast {

namespace {

// Longest length the fast kernels take: their tables stay far inside int.
constexpr int MaxFastLength = 1 << 24;

// cos and sin of 2 pi j / n, reduced to the first quadrant so that the
// quarter points come out exact. n is a multiple of 4.
void UnitRoot(long long j, long long n, long double& c, long double& s) {
  j %= n;
  const long long quarter = n / 4;
  const long long q = j / quarter, r = j % quarter;
  const long double a = 2.0L * std::acos(-1.0L) * static_cast<long double>(r) / static_cast<long double>(n);
  const long double c0 = std::cos(a), s0 = std::sin(a);
  switch (q) {
    case 0: c = c0; s = s0; break;
    case 1: c = -s0; s = c0; break;
    case 2: c = -c0; s = -s0; break;
    default: c = s0; s = -c0; break;
  }
}

// Vector width of the set in values of T.
template <class T>
int LanesOf(TFFTKernelSet Set) {
  return static_cast<int>((Set == fksAVX2 ? 32 : 16) / sizeof(T));
}

}  // namespace

template <class T>
TFastPlan<T> BuildFastPlan(int N, TFFTKernelSet Set) {
  TFastPlan<T> plan;
  if (Set == fksFaithful || N > MaxFastLength) return plan;
  int W = LanesOf<T>(Set);
  // A short length drops to SSE2 before it drops to the faithful kernels.
  if (Set == fksAVX2 && N < 8 * W) {
    Set = fksSSE2;
    W = LanesOf<T>(Set);
  }
  // The first stage needs M/4 >= W lanes; below 32 points the faithful
  // kernels are as fast.
  if (N < 8 * W || N < 32) return plan;
  const int M = N / 2;

  TFastLayout<T>& L = plan.Layout;
  L.M = M;
  int size = 0;
  for (int n = M, s = 1; n > 1;) {
    TFastStage& st = L.Stages[L.StageCount++];
    st.N = n;
    st.S = s;
    st.Tw = size;
    if (n == 2) {
      st.Kind = skLast2;
    } else if (n == 4) {
      st.Kind = skLast4;
    } else if (s < W) {
      st.Kind = skExpanded;
      size += 6 * (M / 4);
    } else {
      st.Kind = skBroadcast;
      size += 6 * (n / 4);
    }
    const int radix = (n == 2) ? 2 : 4;
    n /= radix;
    s *= radix;
  }
  L.PostTw = size;
  size += 2 * (M / 2 + 1);

  plan.Storage.SetLength(size);
  T* table = plan.Storage.Data();
  for (int i = 0; i < L.StageCount; ++i) {
    const TFastStage& st = L.Stages[i];
    T* tw = table + st.Tw;
    // w^(k p) with w = e^(-2 pi i / n), stored as (re, im) for k = 1, 2, 3.
    auto store = [&](T* at, int stride, int p) {
      for (int k = 1; k <= 3; ++k) {
        long double c, s;
        UnitRoot(static_cast<long long>(k) * p, st.N, c, s);
        at[(2 * k - 2) * stride] = static_cast<T>(c);
        at[(2 * k - 1) * stride] = static_cast<T>(-s);
      }
    };
    if (st.Kind == skExpanded) {
      for (int l = 0; l < M / 4; ++l) store(tw + (l / W) * 6 * W + l % W, W, l / st.S);
    } else if (st.Kind == skBroadcast) {
      for (int p = 0; p < st.N / 4; ++p) store(tw + 6 * p, 1, p);
    }
  }
  T* hc = table + L.PostTw;
  T* hs = hc + M / 2 + 1;
  for (int k = 0; k <= M / 2; ++k) {
    long double c, s;
    UnitRoot(k, N, c, s);
    hc[k] = static_cast<T>(0.5L * c);
    hs[k] = static_cast<T>(0.5L * s);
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
