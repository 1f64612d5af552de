// The real FFT on the packed real spectrum, written once for both precisions;
// TFFTRealSingle (fft/DFFTRS.h) and TFFTRealDouble (fft/DFFTRD.h) are its
// two instances. Each precision keeps a cosine table of its own, and some
// window routines differ between them (fft/DFFTWindows.cpp).
//
// PackedRealSpectrum of N real samples x[n], in N values:
//   [0]          sum x[n]                       (DC)
//   [k]          sum x[n] cos(2 pi k n / N)      k = 1 .. N/2-1
//   [N/2]        sum x[n] (-1)^n                 (Nyquist)
//   [N/2+k]      sum x[n] sin(2 pi k n / N)      k = 1 .. N/2-1
// so (F[k], F[N/2+k]) is the complex conjugate of the usual X[k]. No scaling
// either way: the inverse yields N times the signal; RescaleData divides by N.
//
// The members are defined in fft/DFFTRealT.cpp and fft/DFFTWindows.cpp and
// instantiated there for float and double only.
#pragma once

#include "fft/DFFTFast.h"
#include "fft/DFFTR.h"
#include "framework/DDSPBase.h"

namespace vornel {

template <class T>
class TFFTRealT : public TFFTReal {
 public:
  using TArray = TDynArray<T>;

  TFFTRealT();  // length 8192
  explicit TFFTRealT(int Length);
  ~TFFTRealT() override;

  void SetWindowMode(TWindowMode Value) override;
  void SetFFTLength(int Value) override;

  // Output first. Both arrays hold FFTLength values and are distinct; the
  // input is only read. Two calls on one object must not overlap (they share
  // its scratch buffer); calls on different objects may.
  void ForwardTransform(T* FreqDomain, const T* TimeDomain) { (this->*FForwardTransform)(FreqDomain, TimeDomain); }
  // The same order of names, so here the input comes first: FreqDomain is
  // only read, TimeDomain receives FFTLength times the signal.
  void InverseTransform(const T* FreqDomain, T* TimeDomain) { (this->*FInverseTransform)(FreqDomain, TimeDomain); }
  // The same on arrays; throws std::length_error when one is shorter than
  // FFTLength.
  void ForwardTransform(TArray& FreqDomain, const TArray& TimeDomain);
  void InverseTransform(const TArray& FreqDomain, TArray& TimeDomain);

  // Multiplies FFTLength values in place by the window WindowMode selected.
  void WindowFunction(T* Data) { (this->*FWindowFunction)(Data); }
  void WindowFunction(TArray& Data);

  // Magnitudes at 0 .. N/2 and phases at N/2+k into the packed form, in place.
  void ConvertAbsArgToReIm(T* Data);
  void ConvertAbsArgToReIm(TArray& Data);
  // Multiplies FFTLength values in place by 1/FFTLength.
  void RescaleData(T* Data);
  void RescaleData(TArray& Data);

  // The cosine table shared by all objects of this precision and the order
  // it is filled to.
  static const TArray& CosTable();
  static int CosTableOrder();

  // The kernel set the last length change bound: the selected set, SSE2
  // where AVX2 has no kernel for the length, fksFaithful for the shortest.
  TFFTKernelSet KernelSet() const noexcept { return FFast.KernelSet; }

 protected:
  using TTransformForward = void (TFFTRealT::*)(T*, const T*);
  using TTransformInverse = void (TFFTRealT::*)(const T*, T*);
  using TWindowRoutine = void (TFFTRealT::*)(T*);

  void ForwardOrder0(T* FreqDomain, const T* TimeDomain);
  void ForwardOrder1(T* FreqDomain, const T* TimeDomain);
  void ForwardOrder2(T* FreqDomain, const T* TimeDomain);
  void ForwardOrder3(T* FreqDomain, const T* TimeDomain);
  void ForwardEvenOrder(T* FreqDomain, const T* TimeDomain);
  void ForwardOddOrder(T* FreqDomain, const T* TimeDomain);
  void InverseOrder0(const T* FreqDomain, T* TimeDomain);
  void InverseOrder1(const T* FreqDomain, T* TimeDomain);
  void InverseOrder2(const T* FreqDomain, T* TimeDomain);
  void InverseOrder3(const T* FreqDomain, T* TimeDomain);
  void InverseEvenOrder(const T* FreqDomain, T* TimeDomain);
  void InverseOddOrder(const T* FreqDomain, T* TimeDomain);

  void WindowRectangular(T* Data);
  void WindowBartlett(T* Data);
  void WindowHanning(T* Data);
  void WindowHamming(T* Data);
  void WindowGaussian(T* Data);
  void WindowBlackman(T* Data);
  void WindowBlackmanHarris(T* Data);
  void WindowFlatTop(T* Data);
  void WindowWelch(T* Data);
  void WindowAlbrecht2T(T* Data);
  void WindowAlbrecht3T(T* Data);
  void WindowAlbrecht4T(T* Data);

 private:
  void CheckArray(int Length) const;

  TArray FScratchBuffer;
  // The shared table as it was when this object's length was set: filled to
  // at least FFTOrder and kept alive however the table grows later.
  const T* FCosTable = nullptr;
  TTransformForward FForwardTransform = nullptr;
  TTransformInverse FInverseTransform = nullptr;
  TWindowRoutine FWindowFunction = nullptr;
  // Twiddles and kernels of the vector sets; ForwardEvenOrder and its
  // siblings run these when set.
  fftfast::TFastPlan<T> FFast;
};

}  // namespace vornel
