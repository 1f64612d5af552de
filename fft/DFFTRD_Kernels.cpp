// The kernels of TFFTRealDouble, bound by FFTOrder in SetFFTLength.
#include <cmath>

#include "fft/DFFTKernels.h"
#include "fft/DFFTRD.h"

namespace vornel {

namespace {

using TKernels = fftkernels::TRealKernels<double, double>;
// Cosine and sine of 45 degrees, about 0.7071.
const double SqrtHalf = std::sqrt(2.0) * 0.5;

}  // namespace

// Lengths 1, 2 and 4 meet only multiples of 90 degrees, whose cosines and sines are 0, 1 or -1, so
// these orders take no factor, table or scratch buffer.
void TFFTRealDouble::ForwardOrder0(double* F, const double* x) { TKernels::ForwardOrder0(F, x); }
void TFFTRealDouble::ForwardOrder1(double* F, const double* x) { TKernels::ForwardOrder1(F, x); }
void TFFTRealDouble::ForwardOrder2(double* F, const double* x) { TKernels::ForwardOrder2(F, x); }
// Length 8 is the first with 45-degree angles, hence SqrtHalf; the scratch buffer then holds 8
// values.
void TFFTRealDouble::ForwardOrder3(double* F, const double* x) {
  TKernels::ForwardOrder3(F, x, FScratchBuffer.Data(), SqrtHalf);
}
void TFFTRealDouble::ForwardEvenOrder(double* F, const double* x) {
  // The return keeps the general kernel from running as well and writing F a second time.
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  TKernels::ForwardGeneral<false>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                  FFFTOrder, SqrtHalf);
}
void TFFTRealDouble::ForwardOddOrder(double* F, const double* x) {
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  // The flag must match the parity of FFFTOrder, which decides the buffer the passes start on:
  // length 2048 has order 11, and 4 + 11 % 2 picks slot 5, the odd kernel.
  TKernels::ForwardGeneral<true>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                 FFFTOrder, SqrtHalf);
}

void TFFTRealDouble::InverseOrder0(const double* F, double* t) { TKernels::InverseOrder0(F, t); }
void TFFTRealDouble::InverseOrder1(const double* F, double* t) { TKernels::InverseOrder1(F, t); }
void TFFTRealDouble::InverseOrder2(const double* F, double* t) { TKernels::InverseOrder2(F, t); }
// Unscaled like the other inverses: t receives 8 times the signal until RescaleData is applied.
void TFFTRealDouble::InverseOrder3(const double* F, double* t) {
  TKernels::InverseOrder3(F, t, FScratchBuffer.Data(), SqrtHalf);
}
void TFFTRealDouble::InverseEvenOrder(const double* F, double* t) {
  // Tested apart from FFast.Forward, so each direction falls back to its general kernel by itself.
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  TKernels::InverseGeneral<false>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                  FFFTOrder, SqrtHalf);
}
void TFFTRealDouble::InverseOddOrder(const double* F, double* t) {
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  TKernels::InverseGeneral<true>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                 FFFTOrder, SqrtHalf);
}

}  // namespace vornel
