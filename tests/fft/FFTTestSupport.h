// Test helpers: precision traits, fixed pseudo-random data and a naive DFT of
// the packed real spectrum in long double, written from its definition.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "fft/DFFTFast.h"
#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

namespace vornel::fft_test {

struct TSinglePrecision {
  using TValue = float;
  using TFFT = TFFTRealSingle;
  using TArray = TSingleArray;
  static constexpr double TransformTolerance = 1e-6;  // relative RMS error
  static constexpr const char* Name = "single";
};

struct TDoublePrecision {
  using TValue = double;
  using TFFT = TFFTRealDouble;
  using TArray = TDoubleArray;
  static constexpr double TransformTolerance = 1e-14;
  static constexpr const char* Name = "double";
};

// Selects a kernel set for the objects made in its scope, then the previous.
class TKernelSetSelection {
 public:
  explicit TKernelSetSelection(TFFTKernelSet Set) : FPrevious(SelectedFFTKernelSet()) { SelectFFTKernelSet(Set); }
  ~TKernelSetSelection() { SelectFFTKernelSet(FPrevious); }
  TKernelSetSelection(const TKernelSetSelection&) = delete;
  TKernelSetSelection& operator=(const TKernelSetSelection&) = delete;

 private:
  TFFTKernelSet FPrevious;
};

// Uniform values in [-1, 1), the same on every platform.
template <class T>
std::vector<T> RandomValues(int Count, std::uint32_t Seed) {
  std::mt19937 gen(Seed);
  std::vector<T> v(Count);
  for (auto& x : v) x = static_cast<T>(static_cast<double>(gen() >> 8) * (2.0 / 16777216.0) - 1.0);
  return v;
}

// cos and sin of 2 pi m / N for m = 0 .. N-1.
class TTwiddles {
 public:
  explicit TTwiddles(int N) : FN(N), FCos(N), FSin(N) {
    const long double pi = std::acos(-1.0L);
    for (int m = 0; m < N; ++m) {
      FCos[m] = std::cos(2.0L * pi * m / N);
      FSin[m] = std::sin(2.0L * pi * m / N);
    }
  }
  long double Cos(std::int64_t k, std::int64_t n) const { return FCos[(k * n) % FN]; }
  long double Sin(std::int64_t k, std::int64_t n) const { return FSin[(k * n) % FN]; }

 private:
  int FN;
  std::vector<long double> FCos, FSin;
};

// Position p of the packed spectrum of x: cosine sums at 0 .. N/2, sine sums
// of bin p - N/2 at N/2+1 .. N-1.
template <class T>
long double PackedSpectrumAt(const std::vector<T>& x, const TTwiddles& tw, int p) {
  const int N = static_cast<int>(x.size());
  long double sum = 0;
  if (p <= N / 2) {
    for (int n = 0; n < N; ++n) sum += static_cast<long double>(x[n]) * tw.Cos(p, n);
  } else {
    const int k = p - N / 2;
    for (int n = 0; n < N; ++n) sum += static_cast<long double>(x[n]) * tw.Sin(k, n);
  }
  return sum;
}

// Sample n of the unscaled synthesis of a packed spectrum F: N times the
// signal whose spectrum F is.
template <class T>
long double SynthesisAt(const std::vector<T>& F, const TTwiddles& tw, int n) {
  const int N = static_cast<int>(F.size());
  if (N == 1) return F[0];
  const int h = N / 2;
  long double sum = static_cast<long double>(F[0]) + static_cast<long double>(F[h]) * ((n % 2) ? -1 : 1);
  for (int k = 1; k < h; ++k)
    sum += 2.0L * (static_cast<long double>(F[k]) * tw.Cos(k, n) + static_cast<long double>(F[h + k]) * tw.Sin(k, n));
  return sum;
}

// All positions for small N; for large N the edges, both ends of both halves
// and a fixed random sample, which still meets every pass's twiddles.
inline std::vector<int> PositionsToCheck(int N, std::uint32_t Seed) {
  std::vector<int> p;
  if (N <= 4096) {
    for (int i = 0; i < N; ++i) p.push_back(i);
    return p;
  }
  const int h = N / 2;
  p = {0, 1, 2, 3, h - 2, h - 1, h, h + 1, h + 2, N - 2, N - 1};
  std::mt19937 gen(Seed);
  for (int i = 0; i < 64; ++i) p.push_back(static_cast<int>(gen() % static_cast<std::uint32_t>(N)));
  return p;
}

// A textbook iterative radix-2 complex FFT in long double, X[k] = sum x[n]
// e^(-2 pi i k n / N), with every twiddle evaluated directly. It checks every
// bin of the long transforms, where the naive DFT can only check some; the
// naive DFT checks it in turn at 4096.
using TComplexL = std::complex<long double>;
inline std::vector<TComplexL> ReferenceFFT(std::vector<TComplexL> a) {
  const int N = static_cast<int>(a.size());
  for (int i = 1, j = 0; i < N; ++i) {
    int bit = N >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  const long double pi = std::acos(-1.0L);
  for (int len = 2; len <= N; len <<= 1) {
    for (int k = 0; k < len / 2; ++k) {
      const TComplexL w = std::polar(1.0L, -2.0L * pi * k / len);
      for (int i = 0; i < N; i += len) {
        const TComplexL u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  return a;
}

// The packed spectrum of x through ReferenceFFT.
template <class T>
std::vector<long double> ReferencePackedSpectrum(const std::vector<T>& x) {
  const int N = static_cast<int>(x.size()), h = N / 2;
  const std::vector<TComplexL> X = ReferenceFFT(std::vector<TComplexL>(x.begin(), x.end()));
  std::vector<long double> F(N);
  for (int k = 0; k <= h; ++k) F[k] = X[k].real();
  for (int k = 1; k < h; ++k) F[h + k] = -X[k].imag();
  return F;
}

// The unscaled synthesis of a packed spectrum through ReferenceFFT.
template <class T>
std::vector<long double> ReferenceSynthesis(const std::vector<T>& F) {
  const int N = static_cast<int>(F.size()), h = N / 2;
  std::vector<TComplexL> X(N);
  X[0] = static_cast<long double>(F[0]);
  if (N > 1) X[h] = static_cast<long double>(F[h]);
  for (int k = 1; k < h; ++k) {
    X[k] = TComplexL(F[k], -static_cast<long double>(F[h + k]));
    X[N - k] = std::conj(X[k]);
  }
  for (auto& v : X) v = std::conj(v);
  const std::vector<TComplexL> t = ReferenceFFT(X);
  std::vector<long double> out(N);
  for (int n = 0; n < N; ++n) out[n] = t[n].real();
  return out;
}

// sqrt(sum (got - want)^2 / sum want^2)
class TRelativeRms {
 public:
  void Add(long double Got, long double Want) {
    FErr += (Got - Want) * (Got - Want);
    FRef += Want * Want;
  }
  double Value() const { return FRef > 0 ? static_cast<double>(std::sqrt(FErr / FRef)) : static_cast<double>(std::sqrt(FErr)); }

 private:
  long double FErr = 0, FRef = 0;
};

}  // namespace vornel::fft_test
