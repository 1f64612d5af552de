// Filter design and the spectral product: MultiplySpectra against a naive DFT
// of the circular convolution, and the band masks the design samples, read
// back from the designed taps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "effect/VornelVST.h"
#include "tests/effect/VornelReference.h"
#include "tests/fft/FFTTestSupport.h"

namespace vornel::test {
namespace {

// The packed real spectrum of x by the definition of its sums.
std::vector<double> PackedDFT(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size()), h = n / 2;
  std::vector<double> f(n, 0.0);
  for (int t = 0; t < n; ++t) {
    f[0] += x[t];
    f[h] += (t & 1) ? -x[t] : x[t];
    for (int k = 1; k < h; ++k) {
      const double a = 2.0 * std::numbers::pi * k * t / n;
      f[k] += x[t] * std::cos(a);
      f[h + k] += x[t] * std::sin(a);
    }
  }
  return f;
}

std::vector<double> CircularConvolution(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = static_cast<int>(x.size());
  std::vector<double> z(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int m = 0; m < n; ++m) z[i] += x[m] * y[(i - m + n) % n];
  return z;
}

std::vector<double> NoiseDouble(int n, std::uint32_t seed) {
  const std::vector<float> v = Noise(n, seed);
  return std::vector<double>(v.begin(), v.end());
}

template <class T>
class MultiplySpectraTest : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MultiplySpectraTest, Precisions);

// The product runs the kernels of the selected set: every set the processor
// has is checked.
std::vector<TFFTKernelSet> KernelSets() {
  std::vector<TFFTKernelSet> sets;
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2})
    if (FFTKernelSetAvailable(set)) sets.push_back(set);
  return sets;
}

TYPED_TEST(MultiplySpectraTest, ProductIsTheSpectrumOfTheCircularConvolution) {
  using T = TypeParam;
  const double tolerance = std::is_same_v<T, float> ? 2e-5 : 1e-12;
  for (TFFTKernelSet set : KernelSets()) {
    const fft_test::TKernelSetSelection selection(set);
    for (int n : {4, 16, 64}) {
      SCOPED_TRACE("N = " + std::to_string(n) + ", kernel set " + std::to_string(set));
      const std::vector<double> x = NoiseDouble(n, 11u + n), y = NoiseDouble(n, 97u + n);
      const std::vector<double> fx = PackedDFT(x), fy = PackedDFT(y);
      const std::vector<double> expected = PackedDFT(CircularConvolution(x, y));
      std::vector<T> filter(fx.begin(), fx.end()), signal(fy.begin(), fy.end());
      const std::vector<T> filterBefore = filter;

      MultiplySpectra(filter.data(), signal.data(), n / 2);

      EXPECT_EQ(filter, filterBefore) << "the filter is only read";
      for (int k = 0; k < n; ++k) EXPECT_NEAR(signal[k], expected[k], tolerance * n) << "position " << k;
    }
  }
}

TYPED_TEST(MultiplySpectraTest, UnitImpulseFilterLeavesTheSignalUnchanged) {
  using T = TypeParam;
  const int h = 24;  // vector loops and their tails
  std::vector<T> filter(2 * h, T(0));
  for (int k = 0; k <= h; ++k) filter[k] = T(1);  // spectrum of a unit impulse at sample 0
  const std::vector<double> noise = NoiseDouble(2 * h, 5u);
  std::vector<T> signal(noise.begin(), noise.end());
  for (TFFTKernelSet set : KernelSets()) {
    const fft_test::TKernelSetSelection selection(set);
    std::vector<T> product = signal;
    MultiplySpectra(filter.data(), product.data(), h);
    EXPECT_EQ(product, signal) << "kernel set " << set;
  }
}

// ---------------------------------------------------------------- band masks

// The mask the last design sampled, recovered from its taps: un-window,
// move the centre back to sample 0, and take the real DFT on the grid.
std::vector<double> MaskOfDesign(const TVornelModule& m, bool doublePath) {
  std::vector<double> h0(kM);
  for (int k = 0; k < kM; ++k) {
    const int n = (k + kM / 2) % kM;
    h0[k] = doublePath ? m.TimeBufferDouble[n] / HammingDouble(n) : m.TimeBuffer[n] / HammingSingle(n);
  }
  const auto& cosine = CosGrid();
  std::vector<double> mask(kM / 2 + 1);
  for (int j = 0; j <= kM / 2; ++j) {
    double s = 0.0;
    for (int k = 0; k < kM; ++k) s += h0[k] * cosine[(static_cast<long>(j) * k) % kM];
    mask[j] = s;
  }
  return mask;
}

// A run of bins with one mask value.
struct TMaskRun {
  int First, Last;
  double Value;
};

struct TMaskCase {
  const char* Name;
  int Program;           // a factory program, or -1 for the two values below
  float LowHz, HighHz;   // set through SetParameter, as the editor does
  std::vector<TMaskRun> Runs;
};

std::string MaskCaseName(const ::testing::TestParamInfo<TMaskCase>& info) { return info.param.Name; }

class MaskTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskTest, DesignSamplesTheBandMask) {
  const TMaskCase& c = GetParam();
  THostedVornel host;
  if (c.Program >= 0) {
    host.Dispatch(effSetProgram, 0, c.Program);
  } else {
    host.Module->SetParameter(0, c.LowHz);
    host.Module->SetParameter(1, c.HighHz);
  }
  host.Dispatch(effMainsChanged, 0, 0);
  host.Dispatch(effMainsChanged, 0, 1);  // a resume after a change designs both filters

  for (bool doublePath : {false, true}) {
    SCOPED_TRACE(doublePath ? "double precision" : "single precision");
    const std::vector<double> mask = MaskOfDesign(*host.Module, doublePath);
    int covered = 0;
    for (const TMaskRun& run : c.Runs) {
      for (int j = run.First; j <= run.Last; ++j) EXPECT_NEAR(mask[j], run.Value, 1e-4) << "bin " << j;
      covered += run.Last - run.First + 1;
    }
    EXPECT_EQ(covered, kM / 2 + 1) << "the runs cover every bin";
  }
}

// Edges at 44100 Hz: 2048/44100 bins per Hz.
INSTANTIATE_TEST_SUITE_P(
    Edges, MaskTest,
    ::testing::Values(
        // 20 Hz is DC, 22050 Hz the Nyquist bin: every bin passes.
        TMaskCase{"NoFilter", 0, 0, 0, {{0, 1024, 1.0}}},
        // 13.93 and 157.90 bins: a ramp on the outer side of each edge.
        TMaskCase{"Telephone", 1, 0, 0, {{0, 12, 0.0}, {13, 13, 0.068027}, {14, 157, 1.0}, {158, 158, 0.895692},
                                         {159, 1024, 0.0}}},
        // Low above High stops 1.73 .. 21.36 bins.
        TMaskCase{"Midnight", 2, 0, 0, {{0, 1, 1.0}, {2, 2, 0.729887}, {3, 20, 0.0}, {21, 21, 0.637642},
                                        {22, 1024, 1.0}}},
        // Equal edges: a band-stop with nothing in it.
        TMaskCase{"EqualEdges", -1, 1000.0f, 1000.0f, {{0, 1024, 1.0}}},
        // An upper edge above half the sample rate passes up to the Nyquist bin.
        TMaskCase{"HighAboveNyquist", -1, 1000.0f, 30000.0f, {{0, 45, 0.0}, {46, 46, 1.0 - (46.439909 - 46)},
                                                               {47, 1024, 1.0}}},
        // 10.3 and 10.6 bins: both within one bin of bins 10 and 11, and the
        // low edge's ramp decides.
        TMaskCase{"EdgesWithinOneBin", -1, static_cast<float>(10.3 * 44100 / 2048),
                  static_cast<float>(10.6 * 44100 / 2048), {{0, 9, 0.0}, {10, 10, 0.7}, {11, 11, 0.3},
                                                            {12, 1024, 0.0}}},
        // Just above 20 Hz the low edge leaves DC: 0.93 bins.
        TMaskCase{"LowJustAbove20Hz", -1, 20.001f, 3000.0f, {{0, 0, 1.0 - 20.001 * 2048 / 44100}, {1, 139, 1.0},
                                                             {140, 140, 3000.0 * 2048 / 44100 - 139},
                                                             {141, 1024, 0.0}}}),
    MaskCaseName);

// The all-pass is a pure delay: one tap of 1.0 at sample 1024 in single
// precision; the double window puts 0.9999978 there.
TEST(DesignTest, AllPassIsASingleTapAtTheCentre) {
  THostedVornel host;
  const TVornelModule& m = *host.Module;
  for (int n = 0; n < kM; ++n) {
    EXPECT_NEAR(m.TimeBuffer[n], n == 1024 ? 1.0 : 0.0, 1e-6) << "tap " << n;
    EXPECT_NEAR(m.TimeBufferDouble[n], n == 1024 ? HammingDouble(1024) : 0.0, 1e-12) << "tap " << n;
  }
  EXPECT_NEAR(HammingDouble(1024), 0.9999978, 1e-7);
  for (int n = kM; n < kN; ++n) EXPECT_EQ(m.TimeBuffer[n], 0.0f) << "zero padding at " << n;
}

// The block path applies the kept spectrum without a rescale: it is the
// spectrum of the designed taps (the zero-padded response the design left in
// the time buffer) divided by N, in both precisions.
TEST(DesignTest, KeptSpectrumIsTheTapsSpectrumDividedByN) {
  THostedVornel host;
  host.Dispatch(effSetProgram, 0, 1);  // "Telephone"
  host.Dispatch(effMainsChanged, 0, 0);
  host.Dispatch(effMainsChanged, 0, 1);  // the resume designs both filters
  const TVornelModule& m = *host.Module;
  std::vector<double> cosine(kN), sine(kN);
  for (int i = 0; i < kN; ++i) {
    cosine[i] = std::cos(2.0 * std::numbers::pi * i / kN);
    sine[i] = std::sin(2.0 * std::numbers::pi * i / kN);
  }
  for (bool doublePath : {false, true}) {
    SCOPED_TRACE(doublePath ? "double precision" : "single precision");
    std::vector<double> want(kN, 0.0);
    for (int t = 0; t < kN; ++t) {
      const double x = doublePath ? m.TimeBufferDouble[t] : m.TimeBuffer[t];
      if (x == 0.0) continue;
      want[0] += x;
      want[kN / 2] += (t & 1) ? -x : x;
      for (int k = 1; k < kN / 2; ++k) {
        const int i = static_cast<int>((static_cast<long>(k) * t) % kN);
        want[k] += x * cosine[i];
        want[kN / 2 + k] += x * sine[i];
      }
    }
    double worst = 0.0, peak = 0.0;
    for (int k = 0; k < kN; ++k) {
      const double got = (doublePath ? m.FilterSpectrumDouble[k] : m.FilterSpectrum[k]) * kN;
      worst = std::max(worst, std::fabs(got - want[k]));
      peak = std::max(peak, std::fabs(want[k]));
    }
    EXPECT_GT(peak, 0.5);
    EXPECT_LT(worst, (doublePath ? 1e-12 : 1e-5) * peak);
  }
}

}  // namespace
}  // namespace vornel::test
