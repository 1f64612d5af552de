#include "fft/DFFTRS.h"

#include <emmintrin.h>

#include <cmath>
#include <stdexcept>

#include "fft/DFFTCosTable.h"

namespace vornel {

namespace {

TSharedCosTable<float>& SingleCosTable() {
  static TSharedCosTable<float> table(3);  // empty until an object needs order 4
  return table;
}

// Sets the single-precision table up while the library starts; every
// constructor reaches it through SingleCosTable as well.
const struct TSingleCosTableStartup {
  TSingleCosTableStartup() { SingleCosTable(); }
} SingleCosTableStartup;

}  // namespace

TFFTRealSingle::TFFTRealSingle() : TFFTRealSingle(DefaultFFTLength) {}

TFFTRealSingle::TFFTRealSingle(int Length) : TFFTReal(TDeferredSetup{}) {
  SetFFTLength(Length);
  SetWindowMode(wmRectangular);
}

TFFTRealSingle::~TFFTRealSingle() = default;

const TSingleArray& TFFTRealSingle::CosTable() { return SingleCosTable().Current(); }
int TFFTRealSingle::CosTableOrder() { return SingleCosTable().Order(); }

void TFFTRealSingle::SetFFTLength(int Value) {
  CheckFFTLength(Value);
  if (Value == FFFTLength) return;
  // Everything that can fail comes first, so a failure leaves the object as
  // it was.
  const int order = OrderOfLength(Value);
  const float* cosTable = SingleCosTable().Grow(order);
  const TBitReversedLUT& lut = FindBitReversedLUT(Value);
  TSingleArray scratch(Value);
  fftfast::TFastPlan<float> fast = fftfast::BuildFastPlanSingle(Value, SelectedFFTKernelSet());

  StoreLength(Value, order, lut);
  FCosTable = cosTable;
  FScratchBuffer = std::move(scratch);
  FFast = std::move(fast);
  switch (order) {
    case 0:
      FForwardTransform = &TFFTRealSingle::ForwardOrder0;
      FInverseTransform = &TFFTRealSingle::InverseOrder0;
      break;
    case 1:
      FForwardTransform = &TFFTRealSingle::ForwardOrder1;
      FInverseTransform = &TFFTRealSingle::InverseOrder1;
      break;
    case 2:
      FForwardTransform = &TFFTRealSingle::ForwardOrder2;
      FInverseTransform = &TFFTRealSingle::InverseOrder2;
      break;
    case 3:
      FForwardTransform = &TFFTRealSingle::ForwardOrder3;
      FInverseTransform = &TFFTRealSingle::InverseOrder3;
      break;
    default:
      if (order % 2 == 0) {
        FForwardTransform = &TFFTRealSingle::ForwardEvenOrder;
        FInverseTransform = &TFFTRealSingle::InverseEvenOrder;
      } else {
        FForwardTransform = &TFFTRealSingle::ForwardOddOrder;
        FInverseTransform = &TFFTRealSingle::InverseOddOrder;
      }
  }
  FireSizeChanged();
}

void TFFTRealSingle::CheckArray(int Length) const {
  if (Length < FFFTLength) throw std::length_error("Array shorter than the FFT length");
}

void TFFTRealSingle::ForwardTransform(TSingleArray& FreqDomain, const TSingleArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  ForwardTransform(FreqDomain.Data(), TimeDomain.Data());
}

void TFFTRealSingle::InverseTransform(const TSingleArray& FreqDomain, TSingleArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  InverseTransform(FreqDomain.Data(), TimeDomain.Data());
}

void TFFTRealSingle::WindowFunction(TSingleArray& Data) {
  CheckArray(Data.Length());
  WindowFunction(Data.Data());
}

void TFFTRealSingle::ConvertAbsArgToReIm(float* Data) {
  const int half = FFFTLengthHalf;
  Data[0] = static_cast<float>(Data[0] * std::cos(0.0));
  for (int k = 1; k < half; ++k) {
    const double m = Data[k], p = Data[half + k];
    Data[k] = static_cast<float>(m * std::cos(p));
    Data[half + k] = static_cast<float>(m * std::sin(p));
  }
}

void TFFTRealSingle::ConvertAbsArgToReIm(TSingleArray& Data) {
  CheckArray(Data.Length());
  ConvertAbsArgToReIm(Data.Data());
}

void TFFTRealSingle::RescaleData(float* Data) {
  // 1/N is a power of two, so the product in single precision rounds exactly
  // like the product in double rounded to single, subnormals included.
  const float scale = static_cast<float>(1.0 / FFFTLength);
  const __m128 s = _mm_set1_ps(scale);
  int i = 0;
  for (; i + 4 <= FFFTLength; i += 4) _mm_storeu_ps(Data + i, _mm_mul_ps(_mm_loadu_ps(Data + i), s));
  for (; i < FFFTLength; ++i) Data[i] *= scale;
}

void TFFTRealSingle::RescaleData(TSingleArray& Data) {
  CheckArray(Data.Length());
  RescaleData(Data.Data());
}

}  // namespace vornel
