// Double-precision real FFT: the twin of TFFTRealSingle (fft/DFFTRS.h), with
// the same kernels, packed real spectrum and binding on 64-bit values
// (fft/DFFTRealT.h), a cosine table of its own and its own shapes of some
// windows (fft/DFFTWindows.cpp).
#pragma once

#include "fft/DFFTRealT.h"

namespace vornel {

class TFFTRealDouble : public TFFTRealT<double> {
 public:
  TFFTRealDouble();  // length 8192
  explicit TFFTRealDouble(int Length);
  ~TFFTRealDouble() override;
};

}  // namespace vornel
