// The kernels of TFFTRealSingle, bound by FFTOrder in SetFFTLength.
#include <cmath>

#include "fft/DFFTKernels.h"
#include "fft/DFFTRS.h"

namespace vornel {

namespace {

using TKernels = fftkernels::TRealKernels<float, double>;
// Kept in double although the samples are float, so the factor itself is not rounded to single
// before the kernels receive it.
const double SqrtHalf = std::sqrt(2.0) * 0.5;

}  // namespace

// Orders 0 to 2 work from the input alone, so they run without the shared cosine table, which may
// still be empty at these lengths.
void TFFTRealSingle::ForwardOrder0(float* F, const float* x) { TKernels::ForwardOrder0(F, x); }
void TFFTRealSingle::ForwardOrder1(float* F, const float* x) { TKernels::ForwardOrder1(F, x); }
void TFFTRealSingle::ForwardOrder2(float* F, const float* x) { TKernels::ForwardOrder2(F, x); }
// SqrtHalf comes in as an argument, so order 3 needs no cosine table either; the single-precision
// one is filled only from order 4 on.
void TFFTRealSingle::ForwardOrder3(float* F, const float* x) {
  TKernels::ForwardOrder3(F, x, FScratchBuffer.Data(), SqrtHalf);
}
void TFFTRealSingle::ForwardEvenOrder(float* F, const float* x) {
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  // Table, bit-reversal indices, length and order must all belong to the same length; SetFFTLength
  // replaces them together. Length 1024 has order 10, and 4 + 10 % 2 picks slot 4, this even
  // kernel.
  TKernels::ForwardGeneral<false>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                  FFFTOrder, SqrtHalf);
}
void TFFTRealSingle::ForwardOddOrder(float* F, const float* x) {
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  TKernels::ForwardGeneral<true>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                 FFFTOrder, SqrtHalf);
}

void TFFTRealSingle::InverseOrder0(const float* F, float* t) { TKernels::InverseOrder0(F, t); }
void TFFTRealSingle::InverseOrder1(const float* F, float* t) { TKernels::InverseOrder1(F, t); }
void TFFTRealSingle::InverseOrder2(const float* F, float* t) { TKernels::InverseOrder2(F, t); }
void TFFTRealSingle::InverseOrder3(const float* F, float* t) {
  TKernels::InverseOrder3(F, t, FScratchBuffer.Data(), SqrtHalf);
}
void TFFTRealSingle::InverseEvenOrder(const float* F, float* t) {
  // A plan without an inverse kernel leaves this pointer null, and the general kernel below does
  // the work.
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  TKernels::InverseGeneral<false>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                  FFFTOrder, SqrtHalf);
}
void TFFTRealSingle::InverseOddOrder(const float* F, float* t) {
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  // F is only read, so the passes have just t and the scratch buffer to write their intermediate
  // values to.
  TKernels::InverseGeneral<true>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(), FFFTLength,
                                 FFFTOrder, SqrtHalf);
}

}  // namespace vornel
