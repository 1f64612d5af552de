// Choice of the transform kernels and the per-object tables of the fast ones.
//
// The faithful kernels (DFFTKernels.h) are the radix-2 passes on the packed
// spectrum. The fast kernels give the same spectrum through a vectorised
// half-length complex FFT: SSE2 on every processor of both targets, AVX2 with
// FMA where the processor has both. An object binds its kernels when its
// length is set, from the set selected at that moment; lengths too short for
// a vector set keep the faithful kernels.
#pragma once

#include <cstdint>

#include "fft/DFFTFastLayout.h"
#include "framework/DDSPBase.h"

namespace vornel {

enum TFFTKernelSet : std::uint8_t {
  fksFaithful,  // the radix-2 passes, no vectors
  fksSSE2,
  fksAVX2,  // AVX2 and FMA
};

// Whether this processor can run the set (detected once, with GCC's
// __builtin_cpu_supports, because this library links no processor detection).
bool FFTKernelSetAvailable(TFFTKernelSet Value) noexcept;
// The fastest set this processor can run; selected unless another was chosen.
TFFTKernelSet BestFFTKernelSet() noexcept;
// Chooses the set for objects whose length is set from now on (tests and
// benchmarks use it to reach every set). A set the processor lacks throws
// std::invalid_argument and changes nothing.
void SelectFFTKernelSet(TFFTKernelSet Value);
TFFTKernelSet SelectedFFTKernelSet() noexcept;

// Signal := Signal x Filter, bin by bin, on two packed real spectra of
// 2 Half values (Half >= 2): DC and Nyquist as reals, every other pair
// (F[k], F[Half+k]) as a complex number. Runs the kernels of the selected
// set: the faithful set multiplies and adds in T one product at a time, the
// vector sets fuse the additions (AVX2) or not (SSE2) and round alike
// otherwise. Allocates nothing; Filter is only read.
void MultiplyPackedSpectra(const float* Filter, float* Signal, int Half) noexcept;
void MultiplyPackedSpectra(const double* Filter, double* Signal, int Half) noexcept;

namespace fftfast {

// Tables and kernels of one object and length; Forward is null when the
// faithful kernels serve the length.
template <class T>
struct TFastPlan {
  using TForward = void (*)(const TFastLayout<T>&, T*, const T*, T*);
  using TInverse = void (*)(const TFastLayout<T>&, const T*, T*, T*);

  TFastLayout<T> Layout;
  TDynArray<T> Storage;  // Layout.Table points here; moving the plan keeps it valid
  TForward Forward = nullptr;
  TInverse Inverse = nullptr;
  TFFTKernelSet KernelSet = fksFaithful;
};

// The plan of length N for the given set, or an empty plan (faithful) where
// the set has no kernel for N. Computes its twiddles with the trigonometric
// functions; may throw std::bad_alloc. Instantiated for float and double.
template <class T>
TFastPlan<T> BuildFastPlan(int N, TFFTKernelSet Set);

}  // namespace fftfast
}  // namespace vornel
