// Single-precision real FFT on the packed real spectrum (fft/DFFTRealT.h).
// Its cosine table is shared by all single-precision objects; its Hanning,
// Hamming, Blackman, Blackman-Harris, flat-top and Welch windows are those of
// the single precision (fft/DFFTWindows.cpp).
#pragma once

#include "fft/DFFTRealT.h"

namespace vornel {

class TFFTRealSingle : public TFFTRealT<float> {
 public:
  TFFTRealSingle();  // length 8192
  explicit TFFTRealSingle(int Length);
  ~TFFTRealSingle() override;
};

}  // namespace vornel
