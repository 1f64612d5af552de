#include "fft/DFFTRD.h"

#include <emmintrin.h>

#include <cmath>
#include <stdexcept>

#include "fft/DFFTCosTable.h"

namespace vornel {

namespace {

TSharedCosTable<double>& DoubleCosTable() {
  static TSharedCosTable<double> table(10);  // levels 3 .. 9, 508 entries
  return table;
}

// Sets the double-precision table up while the library starts; every
// constructor reaches it through DoubleCosTable as well.
const struct TDoubleCosTableStartup {
  TDoubleCosTableStartup() { DoubleCosTable(); }
} DoubleCosTableStartup;

}  // namespace

TFFTRealDouble::TFFTRealDouble() : TFFTRealDouble(DefaultFFTLength) {}

TFFTRealDouble::TFFTRealDouble(int Length) : TFFTReal(TDeferredSetup{}) {
  SetFFTLength(Length);
  SetWindowMode(wmRectangular);
}

TFFTRealDouble::~TFFTRealDouble() = default;

const TDoubleArray& TFFTRealDouble::CosTable() { return DoubleCosTable().Current(); }
int TFFTRealDouble::CosTableOrder() { return DoubleCosTable().Order(); }

void TFFTRealDouble::SetFFTLength(int Value) {
  CheckFFTLength(Value);
  if (Value == FFFTLength) return;
  // Everything that can fail comes first, so a failure leaves the object as
  // it was.
  const int order = OrderOfLength(Value);
  const double* cosTable = DoubleCosTable().Grow(order);
  const TBitReversedLUT& lut = FindBitReversedLUT(Value);
  TDoubleArray scratch(Value);
  fftfast::TFastPlan<double> fast = fftfast::BuildFastPlanDouble(Value, SelectedFFTKernelSet());

  StoreLength(Value, order, lut);
  FCosTable = cosTable;
  FScratchBuffer = std::move(scratch);
  FFast = std::move(fast);
  switch (order) {
    case 0:
      FForwardTransform = &TFFTRealDouble::ForwardOrder0;
      FInverseTransform = &TFFTRealDouble::InverseOrder0;
      break;
    case 1:
      FForwardTransform = &TFFTRealDouble::ForwardOrder1;
      FInverseTransform = &TFFTRealDouble::InverseOrder1;
      break;
    case 2:
      FForwardTransform = &TFFTRealDouble::ForwardOrder2;
      FInverseTransform = &TFFTRealDouble::InverseOrder2;
      break;
    case 3:
      FForwardTransform = &TFFTRealDouble::ForwardOrder3;
      FInverseTransform = &TFFTRealDouble::InverseOrder3;
      break;
    default:
      if (order % 2 == 0) {
        FForwardTransform = &TFFTRealDouble::ForwardEvenOrder;
        FInverseTransform = &TFFTRealDouble::InverseEvenOrder;
      } else {
        FForwardTransform = &TFFTRealDouble::ForwardOddOrder;
        FInverseTransform = &TFFTRealDouble::InverseOddOrder;
      }
  }
  FireSizeChanged();
}

void TFFTRealDouble::CheckArray(int Length) const {
  if (Length < FFFTLength) throw std::length_error("Array shorter than the FFT length");
}

void TFFTRealDouble::ForwardTransform(TDoubleArray& FreqDomain, const TDoubleArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  ForwardTransform(FreqDomain.Data(), TimeDomain.Data());
}

void TFFTRealDouble::InverseTransform(const TDoubleArray& FreqDomain, TDoubleArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  InverseTransform(FreqDomain.Data(), TimeDomain.Data());
}

void TFFTRealDouble::WindowFunction(TDoubleArray& Data) {
  CheckArray(Data.Length());
  WindowFunction(Data.Data());
}

void TFFTRealDouble::ConvertAbsArgToReIm(double* Data) {
  const int half = FFFTLengthHalf;
  Data[0] = Data[0] * std::cos(0.0);
  for (int k = 1; k < half; ++k) {
    const double m = Data[k], p = Data[half + k];
    Data[k] = m * std::cos(p);
    Data[half + k] = m * std::sin(p);
  }
}

void TFFTRealDouble::ConvertAbsArgToReIm(TDoubleArray& Data) {
  CheckArray(Data.Length());
  ConvertAbsArgToReIm(Data.Data());
}

void TFFTRealDouble::RescaleData(double* Data) {
  const double scale = 1.0 / FFFTLength;  // exact: N is a power of two
  const __m128d s = _mm_set1_pd(scale);
  int i = 0;
  for (; i + 2 <= FFFTLength; i += 2) _mm_storeu_pd(Data + i, _mm_mul_pd(_mm_loadu_pd(Data + i), s));
  for (; i < FFFTLength; ++i) Data[i] *= scale;
}

void TFFTRealDouble::RescaleData(TDoubleArray& Data) {
  CheckArray(Data.Length());
  RescaleData(Data.Data());
}

}  // namespace vornel
