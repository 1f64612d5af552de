// Plain description of a fast transform: the pass schedules of the complex
// half-length FFT and where each pass's twiddles lie in one table. Kept free
// of anything with out-of-line code, because the AVX2 kernels include it and
// must not emit shared inline functions built for AVX2.
#pragma once

#include <cstdint>

namespace vornel::fftfast {

// One Stockham pass over whole elements (see DFFTFastKernels.h): the
// sub-transforms of N elements are split by Radix at stride S, N * S = K.
struct TFastStage {
  std::int32_t Radix;  // 2, 4 or 8
  std::int32_t N;
  std::int32_t S;
  std::int32_t Tw;  // offset of the pass's twiddles in the table: 2 (Radix-1) values per p < N/Radix
};

template <class T>
struct TFastLayout {
  const T* Table = nullptr;
  std::int32_t M = 0;  // complex length, N/2
  std::int32_t K = 0;  // M / W, the length of the per-lane FFTs
  // Per-lane twiddles of the transposing passes: per block of W elements,
  // W-1 rows of W real parts and W imaginary parts.
  std::int32_t LaneTw = 0;
  // The split: cos/2 at PostTw + k and sin/2 at PostTw + M/2+1 + k of
  // 2 pi k / N, k = 0 .. M/2.
  std::int32_t PostTw = 0;
  // The merge: per element e, cos and then sin of 2 pi k / N for its W bins
  // k = W e ...
  std::int32_t MergeTw = 0;
  // The element passes of the forward transform, and those of the inverse,
  // whose first pass also merges.
  std::int32_t ForwardCount = 0, InverseCount = 0;
  TFastStage ForwardStages[12] = {};
  TFastStage InverseStages[12] = {};
};

// The lane orders the de-interleaving shuffles of each set leave (see
// V::Sigma in DFFTFastKernels.h): lane l holds z[Sigma[l]]. The plans'
// per-lane twiddles follow them.
inline constexpr int LaneOrderNatural[8] = {0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr int LaneOrderAVX2Single[8] = {0, 1, 4, 5, 2, 3, 6, 7};
inline constexpr int LaneOrderAVX2Double[4] = {0, 2, 1, 3};

// The kernels of each instruction set. F, t and S hold N values; S is the
// object's scratch buffer. Neither reads anything but its input array, the
// table and S, nor writes anything but its output array and S.
void ForwardSSE2(const TFastLayout<float>& L, float* F, const float* x, float* S);
void InverseSSE2(const TFastLayout<float>& L, const float* F, float* t, float* S);
void ForwardSSE2(const TFastLayout<double>& L, double* F, const double* x, double* S);
void InverseSSE2(const TFastLayout<double>& L, const double* F, double* t, double* S);
void ForwardAVX2(const TFastLayout<float>& L, float* F, const float* x, float* S);
void InverseAVX2(const TFastLayout<float>& L, const float* F, float* t, float* S);
void ForwardAVX2(const TFastLayout<double>& L, double* F, const double* x, double* S);
void InverseAVX2(const TFastLayout<double>& L, const double* F, double* t, double* S);

// The spectral product of each instruction set (see MultiplyPackedSpectra).
void MultiplyPackedSSE2(const float* F, float* S, int h);
void MultiplyPackedSSE2(const double* F, double* S, int h);
void MultiplyPackedAVX2(const float* F, float* S, int h);
void MultiplyPackedAVX2(const double* F, double* S, int h);

}  // namespace vornel::fftfast
