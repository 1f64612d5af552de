// The four-lane variants, SSE intrinsics with unaligned loads and stores.
// Both targets have SSE as their baseline, so no special flags are needed.
// Sixteen elements (four registers) per iteration, then whole groups of
// four, then the last Count mod 4 elements one at a time.
#include <xmmintrin.h>

#include <cmath>

#include "effect/DBlockRoutines.h"

namespace vornel {

float BlockAbsMaxSSE(const float* Data, std::int32_t Count) noexcept {
  if (Count < 4) return BlockAbsMaxCMOV(Data, Count);
  // Lane-wise maximum and minimum instead of the magnitude of every element:
  // the largest magnitude is the larger of the maximum and the negated minimum.
  __m128 hi = _mm_loadu_ps(Data);
  __m128 lo = hi;
  std::int32_t i = 4;
  for (; Count - i >= 16; i += 16) {
    const __m128 a = _mm_loadu_ps(Data + i);
    const __m128 b = _mm_loadu_ps(Data + i + 4);
    const __m128 c = _mm_loadu_ps(Data + i + 8);
    const __m128 d = _mm_loadu_ps(Data + i + 12);
    hi = _mm_max_ps(hi, _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d)));
    lo = _mm_min_ps(lo, _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(c, d)));
  }
  for (; Count - i >= 4; i += 4) {
    const __m128 a = _mm_loadu_ps(Data + i);
    hi = _mm_max_ps(hi, a);
    lo = _mm_min_ps(lo, a);
  }
  const __m128 negatedLo = _mm_xor_ps(lo, _mm_set1_ps(-0.0f));
  __m128 m = _mm_max_ps(hi, negatedLo);
  m = _mm_max_ps(m, _mm_movehl_ps(m, m));
  m = _mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
  // Every lane is at least zero in value; a block of zeros may leave -0,
  // where the scalar forms give +0.
  float r = std::fabs(_mm_cvtss_f32(m));
  for (; i < Count; ++i) {
    const float v = std::fabs(Data[i]);
    r = v >= r ? v : r;
  }
  return r;
}

void BlockAddSSE(const float* Source, float* Dest, std::int32_t Count) noexcept {
  std::int32_t i = 0;
  for (; Count - i >= 16; i += 16) {
    // All loads before the stores, so Source may be Dest.
    const __m128 s0 = _mm_loadu_ps(Source + i), d0 = _mm_loadu_ps(Dest + i);
    const __m128 s1 = _mm_loadu_ps(Source + i + 4), d1 = _mm_loadu_ps(Dest + i + 4);
    const __m128 s2 = _mm_loadu_ps(Source + i + 8), d2 = _mm_loadu_ps(Dest + i + 8);
    const __m128 s3 = _mm_loadu_ps(Source + i + 12), d3 = _mm_loadu_ps(Dest + i + 12);
    _mm_storeu_ps(Dest + i, _mm_add_ps(s0, d0));
    _mm_storeu_ps(Dest + i + 4, _mm_add_ps(s1, d1));
    _mm_storeu_ps(Dest + i + 8, _mm_add_ps(s2, d2));
    _mm_storeu_ps(Dest + i + 12, _mm_add_ps(s3, d3));
  }
  for (; Count - i >= 4; i += 4) _mm_storeu_ps(Dest + i, _mm_add_ps(_mm_loadu_ps(Source + i), _mm_loadu_ps(Dest + i)));
  if (i < Count) BlockAddFPU(Source + i, Dest + i, Count - i);
}

void BlockScaleSSE(float* Data, std::int32_t Count, float Factor) noexcept {
  const __m128 f = _mm_set1_ps(Factor);
  std::int32_t i = 0;
  for (; Count - i >= 16; i += 16) {
    const __m128 a = _mm_loadu_ps(Data + i);
    const __m128 b = _mm_loadu_ps(Data + i + 4);
    const __m128 c = _mm_loadu_ps(Data + i + 8);
    const __m128 d = _mm_loadu_ps(Data + i + 12);
    _mm_storeu_ps(Data + i, _mm_mul_ps(a, f));
    _mm_storeu_ps(Data + i + 4, _mm_mul_ps(b, f));
    _mm_storeu_ps(Data + i + 8, _mm_mul_ps(c, f));
    _mm_storeu_ps(Data + i + 12, _mm_mul_ps(d, f));
  }
  for (; Count - i >= 4; i += 4) _mm_storeu_ps(Data + i, _mm_mul_ps(_mm_loadu_ps(Data + i), f));
  if (i < Count) BlockScaleFPU(Data + i, Count - i, Factor);
}

}  // namespace vornel
