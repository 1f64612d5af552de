// Filter design by frequency sampling, and the spectral product that applies
// the filter to a block.
//
// From the band edges a zero-phase band mask on the M-point design grid is
// turned into an M-tap impulse response, centred on tap M/2 (a delay of M/2
// samples), tapered with a Hamming window, zero-padded to N points and kept as
// its N-point spectrum divided by N. Overlap-save then takes output samples M .. N-1 of the
// circular convolution, where it equals the linear one.
#include <algorithm>
#include <cmath>
#include <utility>

#include "effect/VornelVST.h"

namespace vornel {

namespace {

// Mask value of bin i for edges lo and hi (already single precision): 1 inside
// the pass band, a linear ramp over the one bin beside each edge (the low edge
// first), 0 elsewhere. lo >= hi is a band-stop. The edge distances are taken
// in single precision; T decides the precision of the value itself.
template <class T>
T MaskValue(float lo, float hi, int i) noexcept {
  const float bin = static_cast<float>(i);
  const bool pass = lo < hi ? (lo <= bin && bin <= hi) : (bin >= lo || bin <= hi);
  if (pass) return T(1);
  const float toLow = AbsSingle(lo - bin);
  if (toLow < 1.0f) return T(1) - T(toLow);
  const float toHigh = AbsSingle(hi - bin);
  if (toHigh < 1.0f) return T(1) - T(toHigh);
  return T(0);
}

// The ten design steps on one precision's objects and arrays. Allocates
// nothing: every array already holds N values.
template <class T, class TFFT>
void Design(float lo, float hi, TFFT& designFFT, TFFT& blockFFT, T* designSpectrum, T* timeBuffer,
            T* filterSpectrum) {
  const int M = designFFT.FFTLength();
  const int N = blockFFT.FFTLength();
  const int n = static_cast<int>(std::nearbyint(M * 0.5));

  std::fill(designSpectrum, designSpectrum + M, T(0));
  std::fill(timeBuffer, timeBuffer + N, T(0));
  // Magnitudes of bins 0 .. M/2; the phases (positions M/2+1 .. M-1) stay 0.
  for (int i = 0; i <= n; ++i) designSpectrum[i] = MaskValue<T>(lo, hi, i);

  designFFT.ConvertAbsArgToReIm(designSpectrum);
  designFFT.InverseTransform(designSpectrum, timeBuffer);
  designFFT.RescaleData(timeBuffer);
  // The zero-phase response is even about sample 0; exchanging the halves
  // centres it on sample n.
  for (int i = 0; i < n; ++i) std::swap(timeBuffer[i], timeBuffer[i + n]);
  designFFT.WindowFunction(timeBuffer);
  // Samples M .. N-1 are still zero: the spectrum of the zero-padded response.
  blockFFT.ForwardTransform(designSpectrum, timeBuffer);
  // Kept divided by N, which is exact (N is a power of two): the block's
  // inverse transform then yields the filtered samples without a rescale.
  const T scale = T(1) / T(N);
  for (int i = 0; i < N; ++i) filterSpectrum[i] = designSpectrum[i] * scale;
}

}  // namespace

void MultiplySpectra(const float* Filter, float* Signal, int Half) noexcept {
  MultiplyPackedSpectra(Filter, Signal, Half);
}
void MultiplySpectra(const double* Filter, double* Signal, int Half) noexcept {
  MultiplyPackedSpectra(Filter, Signal, Half);
}

// Runs at the open request, at a resume after a change and inside a
// filter-change block: never concurrently with itself or with a block that
// uses FilterSpectrum. The band edges may change on another thread meanwhile.
void TVornelModule::DesignFilter() {
  // The count first: the edges read after it are at least as new, so a
  // change made during the design is seen as still to be designed.
  const std::uint32_t changes = FChangeCount.load();
  const float lo = static_cast<float>(LowBin.load());
  const float hi = static_cast<float>(HighBin.load());
  Design<float>(lo, hi, *DesignFFT, *BlockFFT, DesignSpectrum.Data(), TimeBuffer.Data(), FilterSpectrum.Data());
  FDesignedCount.store(changes);
  ParametersChanged.store(false);
}

// The same steps in double precision; only the edges and their distances stay
// single, as in the single-precision design.
void TVornelModule::DesignFilterDouble() {
  const std::uint32_t changes = FChangeCount.load();
  const float lo = static_cast<float>(LowBin.load());
  const float hi = static_cast<float>(HighBin.load());
  Design<double>(lo, hi, *DesignFFTDouble, *BlockFFTDouble, DesignSpectrumDouble.Data(), TimeBufferDouble.Data(),
                 FilterSpectrumDouble.Data());
  FDesignedCountDouble.store(changes);
  ParametersChanged.store(false);
}

}  // namespace vornel
