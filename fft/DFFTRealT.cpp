// Construction, length binding, kernels and the further operations of the
// real FFT, for both precisions. The window routines are in DFFTWindows.cpp.
#include "fft/DFFTRealT.h"

#include <emmintrin.h>

#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "fft/DFFTCosTable.h"
#include "fft/DFFTKernels.h"

namespace vornel {

namespace {

// The order each precision's table is filled to at start-up: the single one
// stays empty until an object needs order 4, the double one holds levels
// 3 .. 9 (508 entries).
template <class T>
constexpr int CosTableStartOrder = std::is_same_v<T, float> ? 3 : 10;

template <class T>
TSharedCosTable<T>& SharedCosTable() {
  static TSharedCosTable<T> table(CosTableStartOrder<T>);
  return table;
}

// Sets both tables up while the library starts; every constructor reaches
// them through SharedCosTable as well.
const struct TCosTableStartup {
  TCosTableStartup() {
    SharedCosTable<float>();
    SharedCosTable<double>();
  }
} CosTableStartup;

// Both precisions carry the pair sums of the general forward kernel and the
// sqrt(1/2) of the third pass in double.
template <class T>
using TKernels = fftkernels::TRealKernels<T, double>;
const double SqrtHalf = std::sqrt(2.0) * 0.5;

}  // namespace

template <class T>
TFFTRealT<T>::TFFTRealT() : TFFTRealT(DefaultFFTLength) {}

template <class T>
TFFTRealT<T>::TFFTRealT(int Length) : TFFTReal(TDeferredSetup{}) {
  // Called from here the virtual setters reach this class's overrides;
  // TFFTRealSingle and TFFTRealDouble add none.
  SetFFTLength(Length);
  SetWindowMode(wmRectangular);
}

template <class T>
TFFTRealT<T>::~TFFTRealT() = default;

template <class T>
const typename TFFTRealT<T>::TArray& TFFTRealT<T>::CosTable() {
  return SharedCosTable<T>().Current();
}
template <class T>
int TFFTRealT<T>::CosTableOrder() {
  return SharedCosTable<T>().Order();
}

template <class T>
void TFFTRealT<T>::SetFFTLength(int Value) {
  CheckFFTLength(Value);
  if (Value == FFFTLength) return;
  // Everything that can fail comes first, so a failure leaves the object as
  // it was.
  const int order = OrderOfLength(Value);
  const T* cosTable = SharedCosTable<T>().Grow(order);
  const TBitReversedLUT& lut = FindBitReversedLUT(Value);
  TArray scratch(Value);
  fftfast::TFastPlan<T> fast = fftfast::BuildFastPlan<T>(Value, SelectedFFTKernelSet());

  StoreLength(Value, order, lut);
  FCosTable = cosTable;
  FScratchBuffer = std::move(scratch);
  FFast = std::move(fast);
  // Orders 0 .. 3 have straight-line kernels; the general ones start on the
  // buffer that the parity of the order asks for.
  static constexpr TTransformForward Forwards[] = {&TFFTRealT::ForwardOrder0, &TFFTRealT::ForwardOrder1,
                                                   &TFFTRealT::ForwardOrder2, &TFFTRealT::ForwardOrder3,
                                                   &TFFTRealT::ForwardEvenOrder, &TFFTRealT::ForwardOddOrder};
  static constexpr TTransformInverse Inverses[] = {&TFFTRealT::InverseOrder0, &TFFTRealT::InverseOrder1,
                                                   &TFFTRealT::InverseOrder2, &TFFTRealT::InverseOrder3,
                                                   &TFFTRealT::InverseEvenOrder, &TFFTRealT::InverseOddOrder};
  const int kernel = order < 4 ? order : 4 + order % 2;
  FForwardTransform = Forwards[kernel];
  FInverseTransform = Inverses[kernel];
  FireSizeChanged();
}

// ---- kernels, bound by FFTOrder above --------------------------------------

template <class T>
void TFFTRealT<T>::ForwardOrder0(T* F, const T* x) {
  TKernels<T>::ForwardOrder0(F, x);
}
template <class T>
void TFFTRealT<T>::ForwardOrder1(T* F, const T* x) {
  TKernels<T>::ForwardOrder1(F, x);
}
template <class T>
void TFFTRealT<T>::ForwardOrder2(T* F, const T* x) {
  TKernels<T>::ForwardOrder2(F, x);
}
template <class T>
void TFFTRealT<T>::ForwardOrder3(T* F, const T* x) {
  TKernels<T>::ForwardOrder3(F, x, FScratchBuffer.Data(), SqrtHalf);
}
template <class T>
void TFFTRealT<T>::ForwardEvenOrder(T* F, const T* x) {
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  TKernels<T>::template ForwardGeneral<false>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(),
                                              FFFTLength, FFFTOrder, SqrtHalf);
}
template <class T>
void TFFTRealT<T>::ForwardOddOrder(T* F, const T* x) {
  if (FFast.Forward) return FFast.Forward(FFast.Layout, F, x, FScratchBuffer.Data());
  TKernels<T>::template ForwardGeneral<true>(F, x, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(),
                                             FFFTLength, FFFTOrder, SqrtHalf);
}

template <class T>
void TFFTRealT<T>::InverseOrder0(const T* F, T* t) {
  TKernels<T>::InverseOrder0(F, t);
}
template <class T>
void TFFTRealT<T>::InverseOrder1(const T* F, T* t) {
  TKernels<T>::InverseOrder1(F, t);
}
template <class T>
void TFFTRealT<T>::InverseOrder2(const T* F, T* t) {
  TKernels<T>::InverseOrder2(F, t);
}
template <class T>
void TFFTRealT<T>::InverseOrder3(const T* F, T* t) {
  TKernels<T>::InverseOrder3(F, t, FScratchBuffer.Data(), SqrtHalf);
}
template <class T>
void TFFTRealT<T>::InverseEvenOrder(const T* F, T* t) {
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  TKernels<T>::template InverseGeneral<false>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(),
                                              FFFTLength, FFFTOrder, SqrtHalf);
}
template <class T>
void TFFTRealT<T>::InverseOddOrder(const T* F, T* t) {
  if (FFast.Inverse) return FFast.Inverse(FFast.Layout, F, t, FScratchBuffer.Data());
  TKernels<T>::template InverseGeneral<true>(F, t, FScratchBuffer.Data(), FCosTable, FBitRevLUT->Table().Data(),
                                             FFFTLength, FFFTOrder, SqrtHalf);
}

// ---- array forms and further operations ------------------------------------

template <class T>
void TFFTRealT<T>::CheckArray(int Length) const {
  if (Length < FFFTLength) throw std::length_error("Array shorter than the FFT length");
}

template <class T>
void TFFTRealT<T>::ForwardTransform(TArray& FreqDomain, const TArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  ForwardTransform(FreqDomain.Data(), TimeDomain.Data());
}

template <class T>
void TFFTRealT<T>::InverseTransform(const TArray& FreqDomain, TArray& TimeDomain) {
  CheckArray(FreqDomain.Length());
  CheckArray(TimeDomain.Length());
  InverseTransform(FreqDomain.Data(), TimeDomain.Data());
}

template <class T>
void TFFTRealT<T>::WindowFunction(TArray& Data) {
  CheckArray(Data.Length());
  WindowFunction(Data.Data());
}

template <class T>
void TFFTRealT<T>::ConvertAbsArgToReIm(T* Data) {
  // Computed in double for both precisions.
  const int half = FFFTLengthHalf;
  Data[0] = static_cast<T>(Data[0] * std::cos(0.0));
  for (int k = 1; k < half; ++k) {
    const double m = Data[k], p = Data[half + k];
    Data[k] = static_cast<T>(m * std::cos(p));
    Data[half + k] = static_cast<T>(m * std::sin(p));
  }
}

template <class T>
void TFFTRealT<T>::ConvertAbsArgToReIm(TArray& Data) {
  CheckArray(Data.Length());
  ConvertAbsArgToReIm(Data.Data());
}

template <class T>
void TFFTRealT<T>::RescaleData(T* Data) {
  // 1/N is a power of two, so it is exact in either precision, and the
  // product in single precision rounds exactly like the product in double
  // rounded to single, subnormals included.
  const T scale = static_cast<T>(1.0 / FFFTLength);
  int i = 0;
  if constexpr (std::is_same_v<T, float>) {
    const __m128 s = _mm_set1_ps(scale);
    for (; i + 4 <= FFFTLength; i += 4) _mm_storeu_ps(Data + i, _mm_mul_ps(_mm_loadu_ps(Data + i), s));
  } else {
    const __m128d s = _mm_set1_pd(scale);
    for (; i + 2 <= FFFTLength; i += 2) _mm_storeu_pd(Data + i, _mm_mul_pd(_mm_loadu_pd(Data + i), s));
  }
  for (; i < FFFTLength; ++i) Data[i] *= scale;
}

template <class T>
void TFFTRealT<T>::RescaleData(TArray& Data) {
  CheckArray(Data.Length());
  RescaleData(Data.Data());
}

// Every member defined above; SetWindowMode and the window routines are
// instantiated with their definitions in DFFTWindows.cpp.
template class TFFTRealT<float>;
template class TFFTRealT<double>;

}  // namespace vornel
