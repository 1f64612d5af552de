// The fast kernels on SSE2, the baseline of both targets.
#include <emmintrin.h>

#include "fft/DFFTFastKernels.h"

namespace vornel::fftfast {

namespace {

// Four-float counterpart of the AVX2 types, with the same member names because TFastKernels
// reaches the hardware through them. A register has no separate halves here, so the shuffles leave
// the lanes in natural order.
struct TVecF4 {
  using T = float;
  using R = __m128;
  static constexpr int W = 4;
  static VORNEL_FFT_INLINE R Load(const float* p) { return _mm_loadu_ps(p); }
  static VORNEL_FFT_INLINE void Store(float* p, R v) { _mm_storeu_ps(p, v); }
  static VORNEL_FFT_INLINE R Set1(float v) { return _mm_set1_ps(v); }
  static VORNEL_FFT_INLINE R Add(R a, R b) { return _mm_add_ps(a, b); }
  static VORNEL_FFT_INLINE R Sub(R a, R b) { return _mm_sub_ps(a, b); }
  static VORNEL_FFT_INLINE R Mul(R a, R b) { return _mm_mul_ps(a, b); }
  // SSE2 has no fused multiply-add, so product and sum are rounded separately. Operand order and
  // signs must match the fused versions: NegMulAdd is c - a*b, not a*b - c.
  static VORNEL_FFT_INLINE R MulAdd(R a, R b, R c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static VORNEL_FFT_INLINE R MulSub(R a, R b, R c) { return _mm_sub_ps(_mm_mul_ps(a, b), c); }
  static VORNEL_FFT_INLINE R NegMulAdd(R a, R b, R c) { return _mm_sub_ps(c, _mm_mul_ps(a, b)); }
  static VORNEL_FFT_INLINE R Reverse(R v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
  // Lane 0 stays and the rest are reversed: v0 v3 v2 v1.
  static VORNEL_FFT_INLINE R RotateReverse(R v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 2, 3, 0)); }
  // move_ss takes lane 0 from its second operand and keeps lanes 1 to 3 of the first.
  static VORNEL_FFT_INLINE R BlendLane0(R a, R b) { return _mm_move_ss(a, b); }
  static constexpr const int* Sigma = LaneOrderNatural;
  static VORNEL_FFT_INLINE void Deinterleave(const float* p, R& re, R& im) {
    const R a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    // a holds r0 i0 r1 i1 and b holds r2 i2 r3 i3; positions 0 and 2 of each give r0 r1 r2 r3, and
    // positions 1 and 3 give the imaginary parts.
    re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  // The inverse of Deinterleave: a and b, lanes in the order Sigma, out as
  // a0 b0 a1 b1 ...
  static VORNEL_FFT_INLINE void Interleave(float* p, R a, R b) {
    _mm_storeu_ps(p, _mm_unpacklo_ps(a, b));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(a, b));
  }
  static VORNEL_FFT_INLINE void Transpose(R* v) {
    // The low unpacks interleave columns 0 and 1 of a row pair, the high ones columns 2 and 3; all
    // four are taken before v is overwritten.
    const R t0 = _mm_unpacklo_ps(v[0], v[1]), t1 = _mm_unpacklo_ps(v[2], v[3]);
    const R t2 = _mm_unpackhi_ps(v[0], v[1]), t3 = _mm_unpackhi_ps(v[2], v[3]);
    v[0] = _mm_movelh_ps(t0, t1);
    // movehl puts the high half of its second operand into the low half of the result, so t0 comes
    // second here to keep rows 0 and 1 ahead of rows 2 and 3.
    v[1] = _mm_movehl_ps(t1, t0);
    v[2] = _mm_movelh_ps(t2, t3);
    v[3] = _mm_movehl_ps(t3, t2);
  }
};

// Two doubles per register, the narrowest of the vector types; several lane operations shrink to a
// single instruction or to nothing.
struct TVecD2 {
  using T = double;
  using R = __m128d;
  static constexpr int W = 2;
  static VORNEL_FFT_INLINE R Load(const double* p) { return _mm_loadu_pd(p); }
  static VORNEL_FFT_INLINE void Store(double* p, R v) { _mm_storeu_pd(p, v); }
  static VORNEL_FFT_INLINE R Set1(double v) { return _mm_set1_pd(v); }
  static VORNEL_FFT_INLINE R Add(R a, R b) { return _mm_add_pd(a, b); }
  static VORNEL_FFT_INLINE R Sub(R a, R b) { return _mm_sub_pd(a, b); }
  static VORNEL_FFT_INLINE R Mul(R a, R b) { return _mm_mul_pd(a, b); }
  static VORNEL_FFT_INLINE R MulAdd(R a, R b, R c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
  static VORNEL_FFT_INLINE R MulSub(R a, R b, R c) { return _mm_sub_pd(_mm_mul_pd(a, b), c); }
  static VORNEL_FFT_INLINE R NegMulAdd(R a, R b, R c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
  // Selector 1 takes the upper lane first and then the lower one, swapping the two.
  static VORNEL_FFT_INLINE R Reverse(R v) { return _mm_shuffle_pd(v, v, 1); }
  // Lane l should receive v[(2 - l) % 2], which for two lanes is lane l itself, so there is
  // nothing to move.
  static VORNEL_FFT_INLINE R RotateReverse(R v) { return v; }
  // Takes lane 0 from b and lane 1 from a.
  static VORNEL_FFT_INLINE R BlendLane0(R a, R b) { return _mm_move_sd(a, b); }
  static constexpr const int* Sigma = LaneOrderNatural;
  static VORNEL_FFT_INLINE void Deinterleave(const double* p, R& re, R& im) {
    const R a = _mm_loadu_pd(p), b = _mm_loadu_pd(p + 2);
    // a is one whole complex value and b the next, so the low lanes are both real parts and the
    // high lanes both imaginary parts.
    re = _mm_unpacklo_pd(a, b);
    im = _mm_unpackhi_pd(a, b);
  }
  // The inverse of Deinterleave: a and b, lanes in the order Sigma, out as
  // a0 b0 a1 b1 ...
  static VORNEL_FFT_INLINE void Interleave(double* p, R a, R b) {
    _mm_storeu_pd(p, _mm_unpacklo_pd(a, b));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(a, b));
  }
  static VORNEL_FFT_INLINE void Transpose(R* v) {
    // Both unpacks must be computed before v[0] is stored, because each reads both rows.
    const R t0 = _mm_unpacklo_pd(v[0], v[1]), t1 = _mm_unpackhi_pd(v[0], v[1]);
    v[0] = t0;
    v[1] = t1;
  }
};

}  // namespace

// Needs a layout built for W = 4 in natural lane order; the AVX2 float layout has a different K
// and different per-lane twiddles.
void ForwardSSE2(const TFastLayout<float>& L, float* F, const float* x, float* S) {
  TFastKernels<TVecF4>::Forward(L, F, x, S);
}
void InverseSSE2(const TFastLayout<float>& L, const float* F, float* t, float* S) {
  TFastKernels<TVecF4>::Inverse(L, F, t, S);
}
// The double overloads run with W = 2, so K is half of M and each block has a single row of
// per-lane twiddles.
void ForwardSSE2(const TFastLayout<double>& L, double* F, const double* x, double* S) {
  TFastKernels<TVecD2>::Forward(L, F, x, S);
}
void InverseSSE2(const TFastLayout<double>& L, const double* F, double* t, double* S) {
  TFastKernels<TVecD2>::Inverse(L, F, t, S);
}

// The element type alone selects the vector width. F is read-only, while S is passed as writable.
void MultiplyPackedSSE2(const float* F, float* S, int h) { TFastKernels<TVecF4>::MultiplyPacked(F, S, h); }
void MultiplyPackedSSE2(const double* F, double* S, int h) { TFastKernels<TVecD2>::MultiplyPacked(F, S, h); }

}  // namespace vornel::fftfast
