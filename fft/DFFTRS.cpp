/*
 * Both constructors leave length, kernel and window setup to TFFTRealT.
 */
#include "fft/DFFTRS.h"

namespace vornel {

TFFTRealSingle::TFFTRealSingle() = default;
TFFTRealSingle::TFFTRealSingle(int Length) : TFFTRealT(Length) {}
TFFTRealSingle::~TFFTRealSingle() = default;

}  // namespace vornel
