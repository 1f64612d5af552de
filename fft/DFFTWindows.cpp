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

#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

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

}  // namespace

// ---- single precision --------------------------------------------------

void TFFTRealSingle::SetWindowMode(TWindowMode Value) {
  static constexpr TWindowRoutine Routines[RoutineModes] = {
      &TFFTRealSingle::WindowRectangular, &TFFTRealSingle::WindowBartlett,
      &TFFTRealSingle::WindowHanning,     &TFFTRealSingle::WindowHamming,
      &TFFTRealSingle::WindowGaussian,    &TFFTRealSingle::WindowBlackman,
      &TFFTRealSingle::WindowBlackmanHarris, &TFFTRealSingle::WindowFlatTop,
      &TFFTRealSingle::WindowWelch,       &TFFTRealSingle::WindowAlbrecht2T,
      &TFFTRealSingle::WindowAlbrecht3T,  &TFFTRealSingle::WindowAlbrecht4T};
  TFFTReal::SetWindowMode(Value);
  if (Value < RoutineModes) {
    FWindowFunction = Routines[Value];
    FWindowFactor = WindowFactors[Value];
  }
}

void TFFTRealSingle::WindowRectangular(float*) {}
void TFFTRealSingle::WindowBartlett(float* Data) { Bartlett(Data, FFFTLength, FFFTLengthHalf); }
void TFFTRealSingle::WindowHanning(float* Data) {
  CosineSumA(Data, FFFTLength, HanningA, static_cast<double>(TwoPi / FFFTLength));
}
void TFFTRealSingle::WindowHamming(float* Data) {
  CosineSumA(Data, FFFTLength, HammingA, static_cast<float>(TwoPi / FFFTLength));
}
void TFFTRealSingle::WindowGaussian(float* Data) { Gaussian(Data, FFFTLength); }
void TFFTRealSingle::WindowBlackman(float* Data) {
  CosineSumA(Data, FFFTLength, BlackmanA, static_cast<double>(TwoPi / FFFTLength));
}
void TFFTRealSingle::WindowBlackmanHarris(float* Data) {
  CosineSumA(Data, FFFTLength, BlackmanHarrisA, static_cast<double>(TwoPi / FFFTLength));
}
void TFFTRealSingle::WindowFlatTop(float* Data) {
  // i s and i (2 s) with s a Single: 2 s is exact, so this is (k i) s.
  CosineSumA(Data, FFFTLength, FlatTopA, static_cast<float>(FlatTopStep(FFFTLength)));
}
void TFFTRealSingle::WindowWelch(float* Data) {
  // Symmetric about the middle pair; with an odd N the last sample is left.
  const int N = FFFTLength, h = N / 2;
  const float g = static_cast<float>(4.0L / static_cast<long double>(static_cast<std::int64_t>(N) * N));
  for (int i = 0; i < h; ++i) {
    const long double w = 1.0L - static_cast<long double>(static_cast<std::int64_t>(i) * i) * g;
    Data[h + i] = static_cast<float>(Data[h + i] * w);
    Data[h - 1 - i] = static_cast<float>(Data[h - 1 - i] * w);
  }
}
void TFFTRealSingle::WindowAlbrecht2T(float* Data) { CosineSumB(Data, FFFTLength, Albrecht2TB); }
void TFFTRealSingle::WindowAlbrecht3T(float* Data) { CosineSumB(Data, FFFTLength, Albrecht3TB); }
void TFFTRealSingle::WindowAlbrecht4T(float* Data) { CosineSumB(Data, FFFTLength, Albrecht4TB); }

// ---- double precision --------------------------------------------------

void TFFTRealDouble::SetWindowMode(TWindowMode Value) {
  static constexpr TWindowRoutine Routines[RoutineModes] = {
      &TFFTRealDouble::WindowRectangular, &TFFTRealDouble::WindowBartlett,
      &TFFTRealDouble::WindowHanning,     &TFFTRealDouble::WindowHamming,
      &TFFTRealDouble::WindowGaussian,    &TFFTRealDouble::WindowBlackman,
      &TFFTRealDouble::WindowBlackmanHarris, &TFFTRealDouble::WindowFlatTop,
      &TFFTRealDouble::WindowWelch,       &TFFTRealDouble::WindowAlbrecht2T,
      &TFFTRealDouble::WindowAlbrecht3T,  &TFFTRealDouble::WindowAlbrecht4T};
  TFFTReal::SetWindowMode(Value);
  if (Value < RoutineModes) {
    FWindowFunction = Routines[Value];
    FWindowFactor = WindowFactors[Value];
  }
}

void TFFTRealDouble::WindowRectangular(double*) {}
void TFFTRealDouble::WindowBartlett(double* Data) { Bartlett(Data, FFFTLength, FFFTLengthHalf); }
void TFFTRealDouble::WindowHanning(double* Data) { CosineSumB(Data, FFFTLength, HanningB); }
void TFFTRealDouble::WindowHamming(double* Data) { CosineSumB(Data, FFFTLength, HammingB); }
void TFFTRealDouble::WindowGaussian(double* Data) { Gaussian(Data, FFFTLength); }
void TFFTRealDouble::WindowBlackman(double* Data) { CosineSumB(Data, FFFTLength, BlackmanB); }
void TFFTRealDouble::WindowBlackmanHarris(double* Data) { CosineSumB(Data, FFFTLength, BlackmanHarrisB); }
void TFFTRealDouble::WindowFlatTop(double* Data) {
  const int N = FFFTLength;
  const double inv = N > 1 ? 1.0 / (N - 1) : 0.0;
  for (int i = 0; i < N; ++i) {
    const long double t1 = static_cast<long double>(i) * TwoPi * inv;
    const long double t2 = static_cast<long double>(i) * (2 * TwoPi) * inv;
    const long double w = FlatTopA.a0 - FlatTopA.a1 * std::cos(t1) + FlatTopA.a2 * std::cos(t2);
    Data[i] = static_cast<double>(Data[i] * w);
  }
}
void TFFTRealDouble::WindowWelch(double* Data) {
  // Falls from 1 at the first sample: a different shape from the single one.
  const int N = FFFTLength;
  const double g = 1.0 / static_cast<double>(static_cast<std::int64_t>(N) * N);
  for (int i = 0; i < N; ++i) {
    const long double w = 1.0L - static_cast<long double>(static_cast<std::int64_t>(i) * i) * g;
    Data[i] = static_cast<double>(Data[i] * w);
  }
}
void TFFTRealDouble::WindowAlbrecht2T(double* Data) { CosineSumB(Data, FFFTLength, Albrecht2TB); }
void TFFTRealDouble::WindowAlbrecht3T(double* Data) { CosineSumB(Data, FFFTLength, Albrecht3TB); }
void TFFTRealDouble::WindowAlbrecht4T(double* Data) { CosineSumB(Data, FFFTLength, Albrecht4TB); }

}  // namespace vornel
