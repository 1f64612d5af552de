// Double-precision real FFT: the twin of TFFTRealSingle (fft/DFFTRS.h), with
// the same kernels, packed real spectrum and binding on 64-bit values, and a
// cosine table of its own.
#pragma once

#include "fft/DFFTFast.h"
#include "fft/DFFTR.h"
#include "framework/DDSPBase.h"

namespace vornel {

class TFFTRealDouble : public TFFTReal {
 public:
  TFFTRealDouble();  // length 8192
  explicit TFFTRealDouble(int Length);
  ~TFFTRealDouble() override;

  void SetWindowMode(TWindowMode Value) override;
  void SetFFTLength(int Value) override;

  // Output first. Both arrays hold FFTLength values and are distinct; the
  // input is only read. Two calls on one object must not overlap (they share
  // its scratch buffer); calls on different objects may.
  void ForwardTransform(double* FreqDomain, const double* TimeDomain) {
    (this->*FForwardTransform)(FreqDomain, TimeDomain);
  }
  // The same order of names, so here the input comes first: FreqDomain is
  // only read, TimeDomain receives FFTLength times the signal.
  void InverseTransform(const double* FreqDomain, double* TimeDomain) {
    (this->*FInverseTransform)(FreqDomain, TimeDomain);
  }
  // The same on arrays; throws std::length_error when one is shorter than
  // FFTLength.
  void ForwardTransform(TDoubleArray& FreqDomain, const TDoubleArray& TimeDomain);
  void InverseTransform(const TDoubleArray& FreqDomain, TDoubleArray& TimeDomain);

  // Multiplies FFTLength values in place by the window WindowMode selected.
  void WindowFunction(double* Data) { (this->*FWindowFunction)(Data); }
  void WindowFunction(TDoubleArray& Data);

  // Magnitudes at 0 .. N/2 and phases at N/2+k into the packed form, in place.
  void ConvertAbsArgToReIm(double* Data);
  void ConvertAbsArgToReIm(TDoubleArray& Data);
  // Multiplies FFTLength values in place by 1/FFTLength.
  void RescaleData(double* Data);
  void RescaleData(TDoubleArray& Data);

  // The cosine table shared by all double-precision objects and the order it
  // is filled to.
  static const TDoubleArray& CosTable();
  static int CosTableOrder();

  // The kernel set the last length change bound: the selected set, SSE2
  // where AVX2 has no kernel for the length, fksFaithful for the shortest.
  TFFTKernelSet KernelSet() const noexcept { return FFast.KernelSet; }

 protected:
  using TTransformForward = void (TFFTRealDouble::*)(double*, const double*);
  using TTransformInverse = void (TFFTRealDouble::*)(const double*, double*);
  using TWindowRoutine = void (TFFTRealDouble::*)(double*);

  void ForwardOrder0(double* FreqDomain, const double* TimeDomain);
  void ForwardOrder1(double* FreqDomain, const double* TimeDomain);
  void ForwardOrder2(double* FreqDomain, const double* TimeDomain);
  void ForwardOrder3(double* FreqDomain, const double* TimeDomain);
  void ForwardEvenOrder(double* FreqDomain, const double* TimeDomain);
  void ForwardOddOrder(double* FreqDomain, const double* TimeDomain);
  void InverseOrder0(const double* FreqDomain, double* TimeDomain);
  void InverseOrder1(const double* FreqDomain, double* TimeDomain);
  void InverseOrder2(const double* FreqDomain, double* TimeDomain);
  void InverseOrder3(const double* FreqDomain, double* TimeDomain);
  void InverseEvenOrder(const double* FreqDomain, double* TimeDomain);
  void InverseOddOrder(const double* FreqDomain, double* TimeDomain);

  void WindowRectangular(double* Data);
  void WindowBartlett(double* Data);
  void WindowHanning(double* Data);
  void WindowHamming(double* Data);
  void WindowGaussian(double* Data);
  void WindowBlackman(double* Data);
  void WindowBlackmanHarris(double* Data);
  void WindowFlatTop(double* Data);
  void WindowWelch(double* Data);
  void WindowAlbrecht2T(double* Data);
  void WindowAlbrecht3T(double* Data);
  void WindowAlbrecht4T(double* Data);

 private:
  void CheckArray(int Length) const;

  TDoubleArray FScratchBuffer;
  // The shared table as it was when this object's length was set: filled to
  // at least FFTOrder and kept alive however the table grows later.
  const double* FCosTable = nullptr;
  TTransformForward FForwardTransform = nullptr;
  TTransformInverse FInverseTransform = nullptr;
  TWindowRoutine FWindowFunction = nullptr;
  // Twiddles and kernels of the vector sets; ForwardEvenOrder and its
  // siblings run these when set.
  fftfast::TFastPlan<double> FFast;
};

}  // namespace vornel
