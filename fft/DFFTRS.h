// Single-precision real FFT on the packed real spectrum.
//
// PackedRealSpectrum of N real samples x[n], in N values:
//   [0]          sum x[n]                       (DC)
//   [k]          sum x[n] cos(2 pi k n / N)      k = 1 .. N/2-1
//   [N/2]        sum x[n] (-1)^n                 (Nyquist)
//   [N/2+k]      sum x[n] sin(2 pi k n / N)      k = 1 .. N/2-1
// so (F[k], F[N/2+k]) is the complex conjugate of the usual X[k]. No scaling
// either way: the inverse yields N times the signal; RescaleData divides by N.
#pragma once

#include "fft/DFFTFast.h"
#include "fft/DFFTR.h"
#include "framework/DDSPBase.h"

namespace vornel {

class TFFTRealSingle : public TFFTReal {
 public:
  TFFTRealSingle();  // length 8192
  explicit TFFTRealSingle(int Length);
  ~TFFTRealSingle() override;

  void SetWindowMode(TWindowMode Value) override;
  void SetFFTLength(int Value) override;

  // Output first. Both arrays hold FFTLength values and are distinct; the
  // input is only read. Two calls on one object must not overlap (they share
  // its scratch buffer); calls on different objects may.
  void ForwardTransform(float* FreqDomain, const float* TimeDomain) {
    (this->*FForwardTransform)(FreqDomain, TimeDomain);
  }
  // The same order of names, so here the input comes first: FreqDomain is
  // only read, TimeDomain receives FFTLength times the signal.
  void InverseTransform(const float* FreqDomain, float* TimeDomain) {
    (this->*FInverseTransform)(FreqDomain, TimeDomain);
  }
  // The same on arrays; throws std::length_error when one is shorter than
  // FFTLength.
  void ForwardTransform(TSingleArray& FreqDomain, const TSingleArray& TimeDomain);
  void InverseTransform(const TSingleArray& FreqDomain, TSingleArray& TimeDomain);

  // Multiplies FFTLength values in place by the window WindowMode selected.
  void WindowFunction(float* Data) { (this->*FWindowFunction)(Data); }
  void WindowFunction(TSingleArray& Data);

  // Magnitudes at 0 .. N/2 and phases at N/2+k into the packed form, in place.
  void ConvertAbsArgToReIm(float* Data);
  void ConvertAbsArgToReIm(TSingleArray& Data);
  // Multiplies FFTLength values in place by 1/FFTLength.
  void RescaleData(float* Data);
  void RescaleData(TSingleArray& Data);

  // The cosine table shared by all single-precision objects and the order it
  // is filled to.
  static const TSingleArray& CosTable();
  static int CosTableOrder();

  // The kernel set the last length change bound: the selected set, SSE2
  // where AVX2 has no kernel for the length, fksFaithful for the shortest.
  TFFTKernelSet KernelSet() const noexcept { return FFast.KernelSet; }

 protected:
  using TTransformForward = void (TFFTRealSingle::*)(float*, const float*);
  using TTransformInverse = void (TFFTRealSingle::*)(const float*, float*);
  using TWindowRoutine = void (TFFTRealSingle::*)(float*);

  void ForwardOrder0(float* FreqDomain, const float* TimeDomain);
  void ForwardOrder1(float* FreqDomain, const float* TimeDomain);
  void ForwardOrder2(float* FreqDomain, const float* TimeDomain);
  void ForwardOrder3(float* FreqDomain, const float* TimeDomain);
  void ForwardEvenOrder(float* FreqDomain, const float* TimeDomain);
  void ForwardOddOrder(float* FreqDomain, const float* TimeDomain);
  void InverseOrder0(const float* FreqDomain, float* TimeDomain);
  void InverseOrder1(const float* FreqDomain, float* TimeDomain);
  void InverseOrder2(const float* FreqDomain, float* TimeDomain);
  void InverseOrder3(const float* FreqDomain, float* TimeDomain);
  void InverseEvenOrder(const float* FreqDomain, float* TimeDomain);
  void InverseOddOrder(const float* FreqDomain, float* TimeDomain);

  void WindowRectangular(float* Data);
  void WindowBartlett(float* Data);
  void WindowHanning(float* Data);
  void WindowHamming(float* Data);
  void WindowGaussian(float* Data);
  void WindowBlackman(float* Data);
  void WindowBlackmanHarris(float* Data);
  void WindowFlatTop(float* Data);
  void WindowWelch(float* Data);
  void WindowAlbrecht2T(float* Data);
  void WindowAlbrecht3T(float* Data);
  void WindowAlbrecht4T(float* Data);

 private:
  void CheckArray(int Length) const;

  TSingleArray FScratchBuffer;
  // The shared table as it was when this object's length was set: filled to
  // at least FFTOrder and kept alive however the table grows later.
  const float* FCosTable = nullptr;
  TTransformForward FForwardTransform = nullptr;
  TTransformInverse FInverseTransform = nullptr;
  TWindowRoutine FWindowFunction = nullptr;
  // Twiddles and kernels of the vector sets; ForwardEvenOrder and its
  // siblings run these when set.
  fftfast::TFastPlan<float> FFast;
};

}  // namespace vornel
