// The fast kernels on AVX2 with FMA. This file alone is compiled for AVX2
// (see CMakeLists.txt) and is reached only when the processor has both; it
// includes nothing with shared out-of-line code (DFFTFastLayout.h).
#include <immintrin.h>

#include "fft/DFFTFastKernels.h"

namespace vornel::fftfast {

namespace {

struct TVecF8 {
  using T = float;
  using R = __m256;
  static constexpr int W = 8;
  static VORNEL_FFT_INLINE R Load(const float* p) { return _mm256_loadu_ps(p); }
  static VORNEL_FFT_INLINE void Store(float* p, R v) { _mm256_storeu_ps(p, v); }
  static VORNEL_FFT_INLINE R Set1(float v) { return _mm256_set1_ps(v); }
  static VORNEL_FFT_INLINE R Add(R a, R b) { return _mm256_add_ps(a, b); }
  static VORNEL_FFT_INLINE R Sub(R a, R b) { return _mm256_sub_ps(a, b); }
  static VORNEL_FFT_INLINE R Mul(R a, R b) { return _mm256_mul_ps(a, b); }
  static VORNEL_FFT_INLINE R MulAdd(R a, R b, R c) { return _mm256_fmadd_ps(a, b, c); }
  static VORNEL_FFT_INLINE R MulSub(R a, R b, R c) { return _mm256_fmsub_ps(a, b, c); }
  static VORNEL_FFT_INLINE R Reverse(R v) {
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
  static VORNEL_FFT_INLINE void LoadDeinterleave(const float* p, R& re, R& im) {
    const R a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
    const R e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // x0 x2 x8 x10 | x4 x6 x12 x14
    const R o = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    re = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), _MM_SHUFFLE(3, 1, 2, 0)));
    im = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(o), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  static VORNEL_FFT_INLINE void StoreInterleave2(float* p, R a, R b) {
    const R lo = _mm256_unpacklo_ps(a, b), hi = _mm256_unpackhi_ps(a, b);
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
  }
  static VORNEL_FFT_INLINE void StoreTranspose4(float* p, R y0, R y1, R y2, R y3) {
    const R t0 = _mm256_unpacklo_ps(y0, y1), t1 = _mm256_unpacklo_ps(y2, y3);
    const R t2 = _mm256_unpackhi_ps(y0, y1), t3 = _mm256_unpackhi_ps(y2, y3);
    const R r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));  // lanes 0 | 4
    const R r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));  // lanes 1 | 5
    const R r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));  // lanes 2 | 6
    const R r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));  // lanes 3 | 7
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(r0, r1, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(r2, r3, 0x20));
    _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(r0, r1, 0x31));
    _mm256_storeu_ps(p + 24, _mm256_permute2f128_ps(r2, r3, 0x31));
  }
  static VORNEL_FFT_INLINE void StoreGroups4(float* p, R y0, R y1, R y2, R y3) {
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(y0, y1, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(y2, y3, 0x20));
    _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(y0, y1, 0x31));
    _mm256_storeu_ps(p + 24, _mm256_permute2f128_ps(y2, y3, 0x31));
  }
};

struct TVecD4 {
  using T = double;
  using R = __m256d;
  static constexpr int W = 4;
  static VORNEL_FFT_INLINE R Load(const double* p) { return _mm256_loadu_pd(p); }
  static VORNEL_FFT_INLINE void Store(double* p, R v) { _mm256_storeu_pd(p, v); }
  static VORNEL_FFT_INLINE R Set1(double v) { return _mm256_set1_pd(v); }
  static VORNEL_FFT_INLINE R Add(R a, R b) { return _mm256_add_pd(a, b); }
  static VORNEL_FFT_INLINE R Sub(R a, R b) { return _mm256_sub_pd(a, b); }
  static VORNEL_FFT_INLINE R Mul(R a, R b) { return _mm256_mul_pd(a, b); }
  static VORNEL_FFT_INLINE R MulAdd(R a, R b, R c) { return _mm256_fmadd_pd(a, b, c); }
  static VORNEL_FFT_INLINE R MulSub(R a, R b, R c) { return _mm256_fmsub_pd(a, b, c); }
  static VORNEL_FFT_INLINE R Reverse(R v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3)); }
  static VORNEL_FFT_INLINE void LoadDeinterleave(const double* p, R& re, R& im) {
    const R a = _mm256_loadu_pd(p), b = _mm256_loadu_pd(p + 4);
    re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), _MM_SHUFFLE(3, 1, 2, 0));
  }
  static VORNEL_FFT_INLINE void StoreInterleave2(double* p, R a, R b) {
    const R lo = _mm256_unpacklo_pd(a, b), hi = _mm256_unpackhi_pd(a, b);
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  }
  static VORNEL_FFT_INLINE void StoreTranspose4(double* p, R y0, R y1, R y2, R y3) {
    const R t0 = _mm256_unpacklo_pd(y0, y1), t1 = _mm256_unpackhi_pd(y0, y1);
    const R t2 = _mm256_unpacklo_pd(y2, y3), t3 = _mm256_unpackhi_pd(y2, y3);
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(t0, t2, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(t1, t3, 0x20));
    _mm256_storeu_pd(p + 8, _mm256_permute2f128_pd(t0, t2, 0x31));
    _mm256_storeu_pd(p + 12, _mm256_permute2f128_pd(t1, t3, 0x31));
  }
};

}  // namespace

void ForwardAVX2(const TFastLayout<float>& L, float* F, const float* x, float* S) {
  TFastKernels<TVecF8>::Forward(L, F, x, S);
}
void InverseAVX2(const TFastLayout<float>& L, const float* F, float* t, float* S) {
  TFastKernels<TVecF8>::Inverse(L, F, t, S);
}
void ForwardAVX2(const TFastLayout<double>& L, double* F, const double* x, double* S) {
  TFastKernels<TVecD4>::Forward(L, F, x, S);
}
void InverseAVX2(const TFastLayout<double>& L, const double* F, double* t, double* S) {
  TFastKernels<TVecD4>::Inverse(L, F, t, S);
}

}  // namespace vornel::fftfast
