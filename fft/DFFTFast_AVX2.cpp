// The fast kernels on AVX2 with FMA. This file alone is compiled for AVX2
// (see CMakeLists.txt) and is reached only when the processor has both; it
// includes nothing with shared out-of-line code (DFFTFastLayout.h).
#include <immintrin.h>

#include "fft/DFFTFastKernels.h"

namespace vornel::fftfast {

namespace {

// Vector operations on eight floats, handed to TFastKernels as its template argument so that one
// kernel source serves each instruction set. Being in the unnamed namespace, it also keeps the
// kernel instantiations made from it private to this translation unit, so the linker can't merge
// AVX2 code into callers elsewhere.
struct TVecF8 {
  using T = float;
  using R = __m256;
  static constexpr int W = 8;
  // The unaligned forms are used for loads and stores throughout, so the kernels may pass any
  // element address.
  static VORNEL_FFT_INLINE R Load(const float* p) { return _mm256_loadu_ps(p); }
  static VORNEL_FFT_INLINE void Store(float* p, R v) { _mm256_storeu_ps(p, v); }
  static VORNEL_FFT_INLINE R Set1(float v) { return _mm256_set1_ps(v); }
  static VORNEL_FFT_INLINE R Add(R a, R b) { return _mm256_add_ps(a, b); }
  static VORNEL_FFT_INLINE R Sub(R a, R b) { return _mm256_sub_ps(a, b); }
  static VORNEL_FFT_INLINE R Mul(R a, R b) { return _mm256_mul_ps(a, b); }
  // The three fused forms give a*b+c, a*b-c and c-a*b with a single rounding, so last bits can
  // differ from the SSE2 kernels, which round twice.
  static VORNEL_FFT_INLINE R MulAdd(R a, R b, R c) { return _mm256_fmadd_ps(a, b, c); }
  static VORNEL_FFT_INLINE R MulSub(R a, R b, R c) { return _mm256_fmsub_ps(a, b, c); }
  static VORNEL_FFT_INLINE R NegMulAdd(R a, R b, R c) { return _mm256_fnmadd_ps(a, b, c); }
  static VORNEL_FFT_INLINE R Reverse(R v) {
    // A full permute is needed because the lanes must cross between the 128-bit halves, which the
    // in-half shuffles can't do. The setr indices are listed from lane 0 upwards.
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
  // Lane l receives v[(8 - l) % 8]: lane 0 stays and lanes 1 to 7 are reversed, giving v0 v7 v6 v5
  // v4 v3 v2 v1.
  static VORNEL_FFT_INLINE R RotateReverse(R v) {
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 7, 6, 5, 4, 3, 2, 1));
  }
  // Lane 0 comes from b, the other seven from a.
  static VORNEL_FFT_INLINE R BlendLane0(R a, R b) { return _mm256_blend_ps(a, b, 0x01); }
  // Sixteen values in, real and imaginary parts of z 0 1 4 5 2 3 6 7 out.
  static constexpr const int* Sigma = LaneOrderAVX2Single;
  static VORNEL_FFT_INLINE void Deinterleave(const float* p, R& re, R& im) {
    const R a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
    // The shuffle works within each 128-bit half: a holds z0 z1 | z2 z3 and b holds z4 z5 | z6 z7,
    // so the even positions give the real parts of 0 1 4 5 | 2 3 6 7. Leaving that order saves a
    // cross-half permute.
    re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  // The inverse of Deinterleave: a and b, lanes in the order Sigma, out as
  // a0 b0 a1 b1 ...
  static VORNEL_FFT_INLINE void Interleave(float* p, R a, R b) {
    // With a in the order 0 1 4 5 | 2 3 6 7, the low unpack takes a0 a1 | a2 a3 and the high one
    // a4 a5 | a6 a7, so memory ends up in natural order.
    _mm256_storeu_ps(p, _mm256_unpacklo_ps(a, b));
    _mm256_storeu_ps(p + 8, _mm256_unpackhi_ps(a, b));
  }
  // Transposes eight rows in place. The results go through t and u, so no row is overwritten
  // before it has been read.
  static VORNEL_FFT_INLINE void Transpose(R* v) {
    R t[8], u[8];
    VORNEL_FFT_UNROLL
    for (int j = 0; j < 8; j += 2) {
      t[j] = _mm256_unpacklo_ps(v[j], v[j + 1]);
      t[j + 1] = _mm256_unpackhi_ps(v[j], v[j + 1]);
    }
    // Now u[0] holds column 0 of rows 0 to 3 in its low half and column 4 in its high half; u[4]
    // holds the same columns for rows 4 to 7.
    VORNEL_FFT_UNROLL
    for (int j = 0; j < 8; j += 4) {
      u[j] = _mm256_shuffle_ps(t[j], t[j + 2], _MM_SHUFFLE(1, 0, 1, 0));
      u[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], _MM_SHUFFLE(3, 2, 3, 2));
      u[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], _MM_SHUFFLE(1, 0, 1, 0));
      u[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    VORNEL_FFT_UNROLL
    for (int j = 0; j < 4; ++j) {
      // 0x20 joins the two low halves into column j, 0x31 the two high halves into column j + 4.
      v[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
      v[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
  }
};

// The same operations on four doubles. Its lane order differs from that of the other four-lane
// type, TVecF4, so equal W doesn't make their twiddle tables interchangeable.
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
  static VORNEL_FFT_INLINE R NegMulAdd(R a, R b, R c) { return _mm256_fnmadd_pd(a, b, c); }
  static VORNEL_FFT_INLINE R Reverse(R v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3)); }
  // _MM_SHUFFLE names the source of the highest lane first, so this yields v0 v3 v2 v1.
  static VORNEL_FFT_INLINE R RotateReverse(R v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(1, 2, 3, 0)); }
  static VORNEL_FFT_INLINE R BlendLane0(R a, R b) { return _mm256_blend_pd(a, b, 0x1); }
  // Eight values in, real and imaginary parts of z 0 2 1 3 out.
  static constexpr const int* Sigma = LaneOrderAVX2Double;
  static VORNEL_FFT_INLINE void Deinterleave(const double* p, R& re, R& im) {
    const R a = _mm256_loadu_pd(p), b = _mm256_loadu_pd(p + 4);
    // a holds z0 | z1 and b holds z2 | z3; unpacking within the halves pairs z0 with z2 and z1
    // with z3.
    re = _mm256_unpacklo_pd(a, b);
    im = _mm256_unpackhi_pd(a, b);
  }
  // The inverse of Deinterleave: a and b, lanes in the order Sigma, out as
  // a0 b0 a1 b1 ...
  static VORNEL_FFT_INLINE void Interleave(double* p, R a, R b) {
    _mm256_storeu_pd(p, _mm256_unpacklo_pd(a, b));
    _mm256_storeu_pd(p + 4, _mm256_unpackhi_pd(a, b));
  }
  static VORNEL_FFT_INLINE void Transpose(R* v) {
    const R t0 = _mm256_unpacklo_pd(v[0], v[1]), t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const R t2 = _mm256_unpacklo_pd(v[2], v[3]), t3 = _mm256_unpackhi_pd(v[2], v[3]);
    // t0 and t2 carry columns 0 and 2, t1 and t3 columns 1 and 3, with the lower-numbered column
    // in the low half.
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

}  // namespace

// L must have been built for W = 8 and this lane order, since K = M / W and the per-lane twiddles
// depend on both: M = 64 gives K = 8 here but 16 for the four-lane float kernels.
void ForwardAVX2(const TFastLayout<float>& L, float* F, const float* x, float* S) {
  TFastKernels<TVecF8>::Forward(L, F, x, S);
}
void InverseAVX2(const TFastLayout<float>& L, const float* F, float* t, float* S) {
  TFastKernels<TVecF8>::Inverse(L, F, t, S);
}
// The double overloads need a layout for W = 4 with the lane order 0 2 1 3.
void ForwardAVX2(const TFastLayout<double>& L, double* F, const double* x, double* S) {
  TFastKernels<TVecD4>::Forward(L, F, x, S);
}
void InverseAVX2(const TFastLayout<double>& L, const double* F, double* t, double* S) {
  TFastKernels<TVecD4>::Inverse(L, F, t, S);
}

void MultiplyPackedAVX2(const float* F, float* S, int h) { TFastKernels<TVecF8>::MultiplyPacked(F, S, h); }
void MultiplyPackedAVX2(const double* F, double* S, int h) { TFastKernels<TVecD4>::MultiplyPacked(F, S, h); }

}  // namespace vornel::fftfast
