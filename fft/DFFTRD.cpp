/*
 * Both constructors leave length, kernel and window setup to TFFTRealT.
 */
#include "fft/DFFTRD.h"

namespace vornel {

TFFTRealDouble::TFFTRealDouble() = default;
TFFTRealDouble::TFFTRealDouble(int Length) : TFFTRealT(Length) {}
TFFTRealDouble::~TFFTRealDouble() = default;

}  // namespace vornel
