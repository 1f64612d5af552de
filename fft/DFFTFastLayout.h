// Plain description of a fast transform: the stage schedule of the complex
// half-length FFT and where each stage's twiddles lie in one table. Kept free
// of anything with out-of-line code, because the AVX2 kernels include it and
// must not emit shared inline functions built for AVX2.
#pragma once

#include <cstdint>

namespace vornel::fftfast {

// Stage kinds of the radix-4 Stockham FFT on M = N/2 complex points (split
// real and imaginary halves).
enum : std::int32_t {
  skExpanded = 0,   // stride S below the vector width: lanes run over (p, q), twiddles per lane
  skBroadcast = 1,  // stride S of at least one vector: lanes run over q, twiddles per p
  skLast4 = 2,      // final radix-4 stage, no twiddles
  skLast2 = 3,      // final radix-2 stage, no twiddles
};

struct TFastStage {
  std::int32_t Kind;
  std::int32_t N;   // length of the sub-transforms this stage splits
  std::int32_t S;   // stride: N * S = M
  std::int32_t Tw;  // offset of the stage's twiddles in the table
};

template <class T>
struct TFastLayout {
  const T* Table = nullptr;
  std::int32_t M = 0;           // complex length, N/2
  std::int32_t StageCount = 0;
  std::int32_t PostTw = 0;      // cos/2 at PostTw + k, sin/2 at PostTw + M/2 + 1 + k, k = 0 .. M/2
  TFastStage Stages[16] = {};
};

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

}  // namespace vornel::fftfast
