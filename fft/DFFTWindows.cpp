// Window routines of both precisions and their binding by WindowMode.
//
// Every factor is multiplied in extended precision and stored back in the
// block's precision. Method A evaluates one cosine per term and sample with
// t = 2 pi i / N; method B turns a complex pair one step per sample, so
// sample i gets t = 2 pi (i+1) / N. The double-precision Hanning, Hamming,
// Blackman and Blackman-Harris windows use method B and so lie one sample
// earlier than the single-precision ones. Both shapes are kept as they are:
// the filter design of each precision is built on its own one.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "fft/DFFTRealT.h"

namespace vornel {

namespace {

constexpr long double TwoPi = 6.283185307179586476925286766559005768L;

// Amplitude factors by mode, for the modes that have a routine.
constexpr int RoutineModes = 12;
constexpr double WindowFactors[RoutineModes] = {1.0, 2.0,    2.0317, 1.8768, 2.0, 2.0323,
                                                2.8, 2.0,    2.0,    2.0,    2.0, 2.0};

// w = a0 - a1 cos t + a2 cos 2t - a3 cos 3t
struct TCoefficientsA {
  long double a0, a1, a2, a3;
  int Terms;
};
struct TCoefficientsB {
  double a0, a1, a2, a3;
  int Terms;
};

constexpr TCoefficientsA HanningA{0.5L, 0.5L, 0, 0, 2};
constexpr TCoefficientsA HammingA{0.54L, 0.46L, 0, 0, 2};
constexpr TCoefficientsA BlackmanA{0.42L, 0.5L, 0.08L, 0, 3};
constexpr TCoefficientsA BlackmanHarrisA{0.35875L, 0.48829L, 0.14128L, 0.01168L, 4};
constexpr TCoefficientsA FlatTopA{0.2810639L, 0.5208972L, 0.1980399L, 0, 3};

constexpr TCoefficientsB HanningB{0.5, 0.5, 0, 0, 2};
constexpr TCoefficientsB HammingB{0.54, 0.46, 0, 0, 2};
constexpr TCoefficientsB BlackmanB{0.42, 0.5, 0.08, 0, 3};
constexpr TCoefficientsB BlackmanHarrisB{0.35875, 0.48829, 0.14128, 0.01168, 4};
constexpr TCoefficientsB Albrecht2TB{0.5383553946707251, 0.4616446053292749, 0, 0, 2};
constexpr TCoefficientsB Albrecht3TB{0.4243800934609435, 0.4973406350967378, 0.07827927144231873, 0, 3};
constexpr TCoefficientsB Albrecht4TB{0.3635819267707608, 0.4891774371450171, 0.1365995139786921,
                                     0.01064112210553003, 4};

// Method A with angle step s (held in the type the window asks for).
template <class T, class TStep>
void CosineSumA(T* x, int N, const TCoefficientsA& a, TStep s) {
  const long double step = s;
  for (int i = 0; i < N; ++i) {
    const std::int64_t n = i;
    long double w = a.a0 - a.a1 * std::cos(static_cast<long double>(n) * step);
    if (a.Terms > 2) w += a.a2 * std::cos(static_cast<long double>(2 * n) * step);
    if (a.Terms > 3) w -= a.a3 * std::cos(static_cast<long double>(3 * n) * step);
    x[i] = static_cast<T>(x[i] * w);
  }
}

// Method B: the pair (c, s) advances before each sample; its rounding
// accumulates over the block.
template <class T>
void CosineSumB(T* x, int N, const TCoefficientsB& a) {
  const long double angle = TwoPi / N;
  const long double C = std::cos(angle), S = std::sin(angle);
  const long double a0 = a.a0, a1 = a.a1, a2 = a.a2, a3 = a.a3;
  long double c = 1, s = 0;
  for (int i = 0; i < N; ++i) {
    const long double next = c * C - s * S;
    s = s * C + c * S;
    c = next;
    long double w = a0 - a1 * c;
    if (a.Terms > 2) w += a2 * (c * c - s * s);
    if (a.Terms > 3) w -= a3 * (c * c * c - 3 * c * s * s);
    x[i] = static_cast<T>(x[i] * w);
  }
}

template <class T>
void Bartlett(T* x, int N, int Half) {
  const double f = 2.0 / N;
  for (int i = 0; i < Half; ++i) {
    const long double w = static_cast<long double>(i) * f;
    x[i] = static_cast<T>(x[i] * w);
    x[N - 1 - i] = static_cast<T>(x[N - 1 - i] * w);
  }
}

// N^2 is formed in 64 bits: in 32 bits it would overflow from N = 65536 on.
template <class T>
void Gaussian(T* x, int N) {
  const long double n2 = static_cast<long double>(static_cast<std::int64_t>(N) * N);
  for (int i = 0; i < N; ++i) {
    const std::int64_t d = 2 * static_cast<std::int64_t>(i) - N;
    const long double w = std::exp(-5.0L * static_cast<long double>(d * d) / n2);
    x[i] = static_cast<T>(x[i] * w);
  }
}

// The flat-top step divides by N - 1; a single sample gets the value of t = 0.
long double FlatTopStep(int N) { return N > 1 ? TwoPi / (N - 1) : 0.0L; }

template <class T>
constexpr bool IsSingle = std::is_same_v<T, float>;

// The cosine sum each precision uses: method A with the angle step held in
// TStep for the single precision, method B for the double.
template <class TStep, class T>
void CosineSumOfPrecision(T* x, int N, const TCoefficientsA& a, const TCoefficientsB& b) {
  if constexpr (IsSingle<T>)
    CosineSumA(x, N, a, static_cast<TStep>(TwoPi / N));
  else
    CosineSumB(x, N, b);
}

}  // namespace

template <class T>
void TFFTRealT<T>::SetWindowMode(TWindowMode Value) {
  static constexpr TWindowRoutine Routines[RoutineModes] = {
      &TFFTRealT::WindowRectangular, &TFFTRealT::WindowBartlett,       &TFFTRealT::WindowHanning,
      &TFFTRealT::WindowHamming,     &TFFTRealT::WindowGaussian,       &TFFTRealT::WindowBlackman,
      &TFFTRealT::WindowBlackmanHarris, &TFFTRealT::WindowFlatTop,     &TFFTRealT::WindowWelch,
      &TFFTRealT::WindowAlbrecht2T,  &TFFTRealT::WindowAlbrecht3T,     &TFFTRealT::WindowAlbrecht4T};
  TFFTReal::SetWindowMode(Value);
  if (Value < RoutineModes) {
    FWindowFunction = Routines[Value];
    FWindowFactor = WindowFactors[Value];
  }
}

// ---- the same in both precisions -------------------------------------------

template <class T>
void TFFTRealT<T>::WindowRectangular(T*) {}
template <class T>
void TFFTRealT<T>::WindowBartlett(T* Data) {
  Bartlett(Data, FFFTLength, FFFTLengthHalf);
}
template <class T>
void TFFTRealT<T>::WindowGaussian(T* Data) {
  Gaussian(Data, FFFTLength);
}
template <class T>
void TFFTRealT<T>::WindowAlbrecht2T(T* Data) {
  CosineSumB(Data, FFFTLength, Albrecht2TB);
}
template <class T>
void TFFTRealT<T>::WindowAlbrecht3T(T* Data) {
  CosineSumB(Data, FFFTLength, Albrecht3TB);
}
template <class T>
void TFFTRealT<T>::WindowAlbrecht4T(T* Data) {
  CosineSumB(Data, FFFTLength, Albrecht4TB);
}

// ---- single: method A; double: method B, or a shape of its own -------------

template <class T>
void TFFTRealT<T>::WindowHanning(T* Data) {
  CosineSumOfPrecision<double>(Data, FFFTLength, HanningA, HanningB);
}
template <class T>
void TFFTRealT<T>::WindowHamming(T* Data) {
  CosineSumOfPrecision<float>(Data, FFFTLength, HammingA, HammingB);
}
template <class T>
void TFFTRealT<T>::WindowBlackman(T* Data) {
  CosineSumOfPrecision<double>(Data, FFFTLength, BlackmanA, BlackmanB);
}
template <class T>
void TFFTRealT<T>::WindowBlackmanHarris(T* Data) {
  CosineSumOfPrecision<double>(Data, FFFTLength, BlackmanHarrisA, BlackmanHarrisB);
}
template <class T>
void TFFTRealT<T>::WindowFlatTop(T* Data) {
  const int N = FFFTLength;
  if constexpr (IsSingle<T>) {
    // i s and i (2 s) with s a Single: 2 s is exact, so this is (k i) s.
    CosineSumA(Data, N, FlatTopA, static_cast<float>(FlatTopStep(N)));
  } else {
    const double inv = N > 1 ? 1.0 / (N - 1) : 0.0;
    for (int i = 0; i < N; ++i) {
      const long double t1 = static_cast<long double>(i) * TwoPi * inv;
      const long double t2 = static_cast<long double>(i) * (2 * TwoPi) * inv;
      const long double w = FlatTopA.a0 - FlatTopA.a1 * std::cos(t1) + FlatTopA.a2 * std::cos(t2);
      Data[i] = static_cast<double>(Data[i] * w);
    }
  }
}
template <class T>
void TFFTRealT<T>::WindowWelch(T* Data) {
  const int N = FFFTLength;
  if constexpr (IsSingle<T>) {
    // Symmetric about the middle pair; with an odd N the last sample is left.
    const int h = N / 2;
    const float g = static_cast<float>(4.0L / static_cast<long double>(static_cast<std::int64_t>(N) * N));
    for (int i = 0; i < h; ++i) {
      const long double w = 1.0L - static_cast<long double>(static_cast<std::int64_t>(i) * i) * g;
      Data[h + i] = static_cast<float>(Data[h + i] * w);
      Data[h - 1 - i] = static_cast<float>(Data[h - 1 - i] * w);
    }
  } else {
    // Falls from 1 at the first sample: a different shape from the single one.
    const double g = 1.0 / static_cast<double>(static_cast<std::int64_t>(N) * N);
    for (int i = 0; i < N; ++i) {
      const long double w = 1.0L - static_cast<long double>(static_cast<std::int64_t>(i) * i) * g;
      Data[i] = static_cast<double>(Data[i] * w);
    }
  }
}

// SetWindowMode instantiates the routines it binds.
template void TFFTRealT<float>::SetWindowMode(TWindowMode);
template void TFFTRealT<double>::SetWindowMode(TWindowMode);

}  // namespace vornel
