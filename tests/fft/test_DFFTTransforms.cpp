/*
 * Checks the forward and inverse transforms, the spectral product and the magnitude/phase
 * conversion in both precisions against slower long-double references. The packed spectrum has
 * real parts at 0 to N/2 and the imaginary part of bin k at N/2 + k. Two pieces of process-wide
 * state run through the tests: the cosine tables, which grow when a longer object is created, and
 * the selected kernel set, which an object picks up when its length changes. A selection must
 * therefore come before the object or length change it is meant to affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"
#include "tests/fft/FFTTestSupport.h"

namespace vornel {
namespace {

using fft_test::PackedSpectrumAt;
using fft_test::PositionsToCheck;
using fft_test::RandomValues;
using fft_test::ReferencePackedSpectrum;
using fft_test::ReferenceSynthesis;
using fft_test::SynthesisAt;
using fft_test::TRelativeRms;
using fft_test::TTwiddles;

// ---- cosine tables --------------------------------------------------------
// The tables are shared by the whole process, so their growth is recorded
// while the test program starts, before any test has created an object.

struct TCosTableHistory {
  // A table length or order cannot be negative, so -1 marks a field that was not recorded.
  int SingleAtStart = -1, SingleOrderAtStart = -1;
  int Single4096 = -1, Single4096To2048 = -1, Single2048To4096 = -1, Single8192 = -1;
  bool SingleKeptFirst2044 = false;
  int DoubleAtStart = -1, DoubleOrderAtStart = -1;
  int DoubleSmall = -1, Double2048 = -1, Double4096 = -1;
};

// The order of steps is the experiment. Lengths are read before the first object exists, then the
// single table is taken through 4096, 2048, 4096 and 8192 to show that going down and back up
// leaves it alone.
TCosTableHistory RecordCosTableHistory() {
  TCosTableHistory h;
  h.SingleAtStart = TFFTRealSingle::CosTable().Length();
  h.SingleOrderAtStart = TFFTRealSingle::CosTableOrder();
  h.DoubleAtStart = TFFTRealDouble::CosTable().Length();
  h.DoubleOrderAtStart = TFFTRealDouble::CosTableOrder();
  {
    TFFTRealSingle fft(4096);
    h.Single4096 = TFFTRealSingle::CosTable().Length();
    fft.SetFFTLength(2048);
    h.Single4096To2048 = TFFTRealSingle::CosTable().Length();
    fft.SetFFTLength(4096);
    h.Single2048To4096 = TFFTRealSingle::CosTable().Length();
    // The contents are copied before the 8192 object is built, since the grown table may occupy
    // other memory.
    const std::vector<float> before(TFFTRealSingle::CosTable().begin(), TFFTRealSingle::CosTable().end());
    TFFTRealSingle big(8192);
    h.Single8192 = TFFTRealSingle::CosTable().Length();
    // The size comparison comes first, so memcmp never reads past the end of a shorter copy.
    h.SingleKeptFirst2044 = before.size() == 2044 &&
                            std::memcmp(before.data(), TFFTRealSingle::CosTable().Data(), 2044 * sizeof(float)) == 0;
  }
  {
    // Order 10 already covers these three lengths, so the table should stay at (1 << 9) - 4 = 508
    // entries until the 2048 object needs order 11.
    TFFTRealDouble a(8), b(16), c(1024);
    h.DoubleSmall = TFFTRealDouble::CosTable().Length();
    TFFTRealDouble d(2048);
    h.Double2048 = TFFTRealDouble::CosTable().Length();
    TFFTRealDouble e(4096);
    h.Double4096 = TFFTRealDouble::CosTable().Length();
  }
  return h;
}

// Initialised before main runs the tests. The two tests below read nothing but this record, so
// their results do not depend on the order in which tests run.
const TCosTableHistory CosTableHistory = RecordCosTableHistory();

TEST(CosTable, SingleStartsEmptyAndGrowsOnlyUpwards) {
  EXPECT_EQ(CosTableHistory.SingleAtStart, 0);
  // Order 3 is the empty state under the size rule (1 << (order - 1)) - 4, which gives 4 - 4 = 0.
  // Length 4096 has order 12 and gives 2048 - 4 = 2044.
  EXPECT_EQ(CosTableHistory.SingleOrderAtStart, 3);
  EXPECT_EQ(CosTableHistory.Single4096, 2044);
  EXPECT_EQ(CosTableHistory.Single4096To2048, 2044);
  EXPECT_EQ(CosTableHistory.Single2048To4096, 2044);
  EXPECT_EQ(CosTableHistory.Single8192, 4092);
  EXPECT_TRUE(CosTableHistory.SingleKeptFirst2044);
}

TEST(CosTable, DoubleHoldsOrderTenFromStartUp) {
  EXPECT_EQ(CosTableHistory.DoubleAtStart, 508);
  EXPECT_EQ(CosTableHistory.DoubleOrderAtStart, 10);
  EXPECT_EQ(CosTableHistory.DoubleSmall, 508);
  EXPECT_EQ(CosTableHistory.Double2048, 1020);
  EXPECT_EQ(CosTableHistory.Double4096, 2044);
}

// Level L has c = 1 << (L - 1) entries starting at index c - 4: level 3 fills 0 to 3, level 4
// fills 4 to 11, level 5 fills 12 to 27. Adding a level therefore extends the table at its end and
// keeps the shorter table as a prefix. Within a level, entry i is cos(pi i / 2c), which runs from
// 1 down towards 0.
template <class TArray>
void ExpectCosTableLevels(const TArray& table, int order, double tolerance) {
  ASSERT_EQ(table.Length(), (1 << (order - 1)) - 4);
  const long double pi = std::acos(-1.0L);
  for (int level = 3; level < order; ++level) {
    const int c = 1 << (level - 1);
    for (int i = 0; i < c; ++i)
      ASSERT_NEAR(table[c - 4 + i], static_cast<double>(std::cos(pi * i / (2.0L * c))), tolerance)
          << "level " << level << " i " << i;
  }
}

TEST(CosTable, EntriesAreTheQuarterWaveCosinesOfEachLevel) {
  // These objects guarantee at least order 13. The actual order is read back from the class
  // because another test may have grown the table further. The tolerances are about one unit in
  // the last place just below 1 in each precision.
  TFFTRealSingle s(1 << 13);
  TFFTRealDouble d(1 << 13);
  ExpectCosTableLevels(TFFTRealSingle::CosTable(), TFFTRealSingle::CosTableOrder(), 6e-8);
  ExpectCosTableLevels(TFFTRealDouble::CosTable(), TFFTRealDouble::CosTableOrder(), 1.2e-16);
}

// ---- transforms against the naive DFT -------------------------------------

template <class P>
class RealFFT : public ::testing::Test {
 protected:
  void CheckEveryLength(TFFTKernelSet set);
};
using Precisions = ::testing::Types<fft_test::TSinglePrecision, fft_test::TDoublePrecision>;
TYPED_TEST_SUITE(RealFFT, Precisions);

// One table over every length the effect and its neighbours can use: the
// fixed kernels (N = 1 .. 8), both parities of the general kernels, and up to
// 32768. Each length checks the forward layout and sign against the naive
// DFT, the inverse against the naive synthesis (N times the signal), the
// round trip through RescaleData, and that no input was written.
//
// The table runs once for every kernel set the processor can run; an object
// binds the set selected when its length is set.
TYPED_TEST(RealFFT, MatchesNaiveDftForEveryLengthAndKernelSet) {
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2}) {
    if (!FFTKernelSetAvailable(set)) {
      std::printf("kernel set %d not available on this processor: not tested\n", static_cast<int>(set));
      continue;
    }
    SCOPED_TRACE(::testing::Message() << "kernel set " << static_cast<int>(set));
    // Must precede CheckEveryLength, whose objects bind their kernels as they are constructed.
    const fft_test::TKernelSetSelection selection(set);
    this->CheckEveryLength(set);
  }
}

// A failed ASSERT returns from this function alone, so the remaining lengths of this set are
// skipped while the caller goes on to the next kernel set.
template <class P>
void RealFFT<P>::CheckEveryLength(TFFTKernelSet set) {
  using TypeParam = P;
  using T = typename TypeParam::TValue;
  const double tol = TypeParam::TransformTolerance;
  for (int order = 0; order <= 15; ++order) {
    const int N = 1 << order;
    SCOPED_TRACE(::testing::Message() << TypeParam::Name << " N = " << N);
    typename TypeParam::TFFT fft(N);
    ASSERT_EQ(fft.FFTOrder(), order);
    // Every set serves the long lengths itself; AVX2 hands short ones to SSE2
    // and every set the shortest to the faithful kernels.
    if (N >= 256) {
      // Lengths 16 to 128 are left unchecked, since the set that serves them depends on the one
      // selected.
      EXPECT_EQ(fft.KernelSet(), set);
    }
    if (N <= 8) {
      EXPECT_EQ(fft.KernelSet(), fksFaithful);
    }
    const TTwiddles tw(N);
    const std::vector<int> positions = PositionsToCheck(N, 1000 + order);

    const std::vector<T> x = RandomValues<T>(N, 17 + order);
    std::vector<T> input = x;
    // The fill lies far outside the input values, so a position the transform leaves unwritten
    // shows up as a large error.
    std::vector<T> spectrum(N, T(12345));
    fft.ForwardTransform(spectrum.data(), input.data());
    EXPECT_EQ(std::memcmp(input.data(), x.data(), N * sizeof(T)), 0) << "forward wrote its input";
    TRelativeRms forward;
    for (int p : positions) forward.Add(spectrum[p], PackedSpectrumAt(x, tw, p));
    EXPECT_LT(forward.Value(), tol) << "forward";
    if (N > 4096) {
      // Long lengths compare the full result as well, using the fast long-double reference, which
      // ReferenceFFT below checks against the naive sums.
      const std::vector<long double> want = ReferencePackedSpectrum(x);
      TRelativeRms all;
      for (int p = 0; p < N; ++p) all.Add(spectrum[p], want[p]);
      EXPECT_LT(all.Value(), tol) << "forward, every bin";
    }

    // The inverse gets its own random spectrum instead of the forward result. An error shared by
    // both directions could cancel in a round trip but not here.
    const std::vector<T> F = RandomValues<T>(N, 99 + order);
    std::vector<T> freq = F;
    std::vector<T> signal(N, T(12345));
    fft.InverseTransform(freq.data(), signal.data());
    EXPECT_EQ(std::memcmp(freq.data(), F.data(), N * sizeof(T)), 0) << "inverse wrote its input";
    TRelativeRms inverse;
    for (int n : positions) inverse.Add(signal[n], SynthesisAt(F, tw, n));
    EXPECT_LT(inverse.Value(), tol) << "inverse";
    if (N > 4096) {
      const std::vector<long double> want = ReferenceSynthesis(F);
      TRelativeRms all;
      for (int n = 0; n < N; ++n) all.Add(signal[n], want[n]);
      EXPECT_LT(all.Value(), tol) << "inverse, every sample";
    }

    std::vector<T> back(N, T(12345));
    // The inverse returns N times the signal: eight ones transform to 8 at DC and come back as
    // eights. RescaleData then divides by N in place.
    fft.InverseTransform(spectrum.data(), back.data());
    fft.RescaleData(back.data());
    TRelativeRms roundTrip;
    for (int n = 0; n < N; ++n) roundTrip.Add(back[n], x[n]);
    EXPECT_LT(roundTrip.Value(), tol) << "round trip";
  }
}

// An object keeps the kernels it bound at its length change; a later choice
// reaches it only through a new length. A set that does not exist is refused.
TEST(KernelSets, BindingFollowsTheSelectionAtTheLengthChange) {
  const fft_test::TKernelSetSelection selection(fksFaithful);
  TFFTRealSingle fft(4096);
  EXPECT_EQ(fft.KernelSet(), fksFaithful);
  SelectFFTKernelSet(fksSSE2);
  fft.SetFFTLength(4096);
  EXPECT_EQ(fft.KernelSet(), fksFaithful) << "an unchanged length rebinds nothing";
  fft.SetFFTLength(2048);
  EXPECT_EQ(fft.KernelSet(), fksSSE2);
  // The value 7 names no kernel set. The refusal must also leave the earlier selection standing,
  // which the next line checks.
  EXPECT_THROW(SelectFFTKernelSet(static_cast<TFFTKernelSet>(7)), std::invalid_argument);
  EXPECT_EQ(SelectedFFTKernelSet(), fksSSE2);
  EXPECT_TRUE(FFTKernelSetAvailable(fksFaithful));
  EXPECT_TRUE(FFTKernelSetAvailable(fksSSE2));
  EXPECT_TRUE(FFTKernelSetAvailable(BestFFTKernelSet()));
}

// The long-double reference FFT used for the long lengths, against the naive
// DFT.
TEST(ReferenceFFT, AgreesWithTheNaiveDft) {
  const int N = 4096;
  const TTwiddles tw(N);
  // One random block serves both as a signal and as a packed spectrum, because any N real numbers
  // form a valid packed spectrum.
  const std::vector<double> x = RandomValues<double>(N, 7);
  const std::vector<long double> fast = ReferencePackedSpectrum(x);
  const std::vector<long double> synth = ReferenceSynthesis(x);
  TRelativeRms spectrum, synthesis;
  for (int p = 0; p < N; ++p) {
    spectrum.Add(fast[p], PackedSpectrumAt(x, tw, p));
    synthesis.Add(synth[p], SynthesisAt(x, tw, p));
  }
  // This bound lies below the rounding of a double (about 1.1e-16), so it relies on a long double
  // that is wider than a double.
  EXPECT_LT(spectrum.Value(), 1e-17);
  EXPECT_LT(synthesis.Value(), 1e-17);
}

// The sign and placement of single bins, spelled out for one large length.
TYPED_TEST(RealFFT, PureTonesLandInTheirBins) {
  using T = typename TypeParam::TValue;
  const int N = 4096, h = N / 2;
  typename TypeParam::TFFT fft(N);
  const long double pi = std::acos(-1.0L);
  std::vector<T> sine(N), cosine(N), alternating(N), spectrum(N);
  for (int n = 0; n < N; ++n) {
    sine[n] = static_cast<T>(std::sin(2 * pi * 3 * n / N));
    cosine[n] = static_cast<T>(std::cos(2 * pi * 3 * n / N));
    alternating[n] = (n % 2) ? T(-1) : T(1);
  }
  // The allowance grows with N as the bin values do: for 4096 samples it is about 0.04 in single
  // precision, against an expected peak of 2048.
  const double tol = N * (sizeof(T) == 4 ? 1e-5 : 1e-12);
  // Reads spectrum by reference, so it judges whichever transform ran last. Checking all positions
  // also catches energy leaking into a wrong bin or into the other half.
  auto expectOnly = [&](int position, double value) {
    for (int p = 0; p < N; ++p) ASSERT_NEAR(spectrum[p], p == position ? value : 0.0, tol) << "position " << p;
  };
  fft.ForwardTransform(spectrum.data(), sine.data());
  // The sine lands at h + 3 = 2051 with a positive sign: the imaginary half holds the sum of x
  // times +sin. The usual exp(-i t) convention would give -h here, so code that reads the phase
  // depends on this sign.
  expectOnly(h + 3, +h);
  fft.ForwardTransform(spectrum.data(), cosine.data());
  expectOnly(3, h);
  // The alternating signal is the Nyquist tone. It multiplies itself to 1 at all N samples and so
  // sums to N, while a sine or cosine inside the band sums to N/2.
  fft.ForwardTransform(spectrum.data(), alternating.data());
  expectOnly(h, N);
}

TYPED_TEST(RealFFT, ArrayOverloadsRefuseShortArrays) {
  typename TypeParam::TFFT fft(64);
  // One element short and exactly long enough, so the limit itself is tested. The spectrum is the
  // first argument in both directions; the signal is the second.
  typename TypeParam::TArray shortArray(63), longArray(64);
  EXPECT_THROW(fft.ForwardTransform(longArray, shortArray), std::length_error);
  EXPECT_THROW(fft.ForwardTransform(shortArray, longArray), std::length_error);
  EXPECT_THROW(fft.InverseTransform(shortArray, longArray), std::length_error);
  EXPECT_THROW(fft.RescaleData(shortArray), std::length_error);
  // An impulse, given that the remaining elements of a new array are zero; its real parts are 1 in
  // bins 0 to 32.
  longArray[0] = 1;
  typename TypeParam::TArray out(64);
  fft.ForwardTransform(out, longArray);
  for (int p = 0; p <= 32; ++p) EXPECT_EQ(out[p], 1) << p;
}

// A table growth made for a longer object must not pull the table from under
// an object that grew it earlier (the sanitizer build sees a freed table).
TYPED_TEST(RealFFT, GrowingTheCosTableKeepsEarlierObjectsWorking) {
  using T = typename TypeParam::TValue;
  using TFFT = typename TypeParam::TFFT;
  const int N = 1 << 12;
  TFFT early(N);
  const auto* tableBefore = TFFT::CosTable().Data();
  // Takes its order from the current table, one above it, so growth is forced however far earlier
  // tests have already taken the table.
  TFFT later(1 << (TFFT::CosTableOrder() + 1));
  ASSERT_NE(TFFT::CosTable().Data(), tableBefore) << "the table did not grow";

  const std::vector<T> x = RandomValues<T>(N, 5);
  std::vector<T> spectrum(N);
  early.ForwardTransform(spectrum.data(), x.data());
  const TTwiddles tw(N);
  TRelativeRms err;
  for (int p = 0; p < N; ++p) err.Add(spectrum[p], PackedSpectrumAt(x, tw, p));
  EXPECT_LT(err.Value(), TypeParam::TransformTolerance);
}

// The same while the transforms run on another thread.
TYPED_TEST(RealFFT, TransformsRunOnWhileAnotherThreadGrowsTheTables) {
  using T = typename TypeParam::TValue;
  using TFFT = typename TypeParam::TFFT;
  const int N = 1 << 12;
  TFFT running(N);
  const std::vector<T> x = RandomValues<T>(N, 6);
  std::vector<T> expected(N);
  // Computed before the thread starts, by the same object on the same input, so later results can
  // be compared bit for bit instead of within a tolerance.
  running.ForwardTransform(expected.data(), x.data());
  const int order = TFFT::CosTableOrder();

  // Needs no lock: the worker alone touches it until join, and the main thread reads it
  // afterwards.
  bool allEqual = true;
  std::thread transforms([&] {
    std::vector<T> spectrum(N);
    for (int i = 0; i < 200; ++i) {
      running.ForwardTransform(spectrum.data(), x.data());
      allEqual = allEqual && std::memcmp(spectrum.data(), expected.data(), N * sizeof(T)) == 0;
    }
  });
  // Two separate growths while the worker is running. Each object is destroyed at the end of its
  // iteration, yet the table keeps the order it reached, as the last check shows.
  for (int o = order + 1; o <= order + 2; ++o) TFFT grown(1 << o);
  transforms.join();
  EXPECT_TRUE(allEqual);
  EXPECT_EQ(TFFT::CosTableOrder(), order + 2);
}

// ---- the spectral product --------------------------------------------------

// Every kernel set against the complex product in long double, for halves
// that reach the vector loops and their scalar tails.
TYPED_TEST(RealFFT, MultiplyPackedSpectraIsTheBinByBinProduct) {
  using T = typename TypeParam::TValue;
  const double tol = sizeof(T) == 4 ? 4e-7 : 8e-16;
  for (TFFTKernelSet set : {fksFaithful, fksSSE2, fksAVX2}) {
    if (!FFTKernelSetAvailable(set)) continue;
    const fft_test::TKernelSetSelection selection(set);
    // The product takes the half length as a plain count and involves no transform object, so
    // halves such as 3 or 17 that belong to no power-of-two length are valid.
    for (int h : {2, 3, 5, 8, 9, 16, 17, 2048}) {
      SCOPED_TRACE(::testing::Message() << "kernel set " << static_cast<int>(set) << " half " << h);
      const std::vector<T> filter = RandomValues<T>(2 * h, 40 + h), signal = RandomValues<T>(2 * h, 80 + h);
      std::vector<T> product = signal;
      std::vector<T> filterCopy = filter;
      // The second argument is both the signal read and the product written.
      MultiplyPackedSpectra(filterCopy.data(), product.data(), h);
      EXPECT_EQ(filterCopy, filter) << "the filter is only read";
      // Positions 0 and h hold two unrelated real values, not the two parts of one bin. They must
      // be multiplied separately, and a single multiplication can be compared exactly; treating
      // them as a pair would mix DC with Nyquist.
      EXPECT_EQ(product[0], filter[0] * signal[0]) << "DC";
      EXPECT_EQ(product[h], filter[h] * signal[h]) << "Nyquist";
      for (int k = 1; k < h; ++k) {
        // Bin k is a + bi from the filter and c + di from the signal, with the imaginary parts h
        // positions further on.
        const long double a = filter[k], b = filter[h + k], c = signal[k], d = signal[h + k];
        EXPECT_NEAR(product[k], a * c - b * d, tol) << "re " << k;
        EXPECT_NEAR(product[h + k], a * d + b * c, tol) << "im " << k;
      }
    }
  }
}

// ---- magnitude and phase, rescaling ----------------------------------------

TYPED_TEST(RealFFT, ConvertAbsArgToReImTurnsPairsAndKeepsTheRealEnds) {
  using T = typename TypeParam::TValue;
  const int N = 64, h = N / 2;
  typename TypeParam::TFFT fft(N);
  std::vector<T> data = RandomValues<T>(N, 3);
  // Starts at h + 1 because position h is the real Nyquist value and not a phase. The factor 3
  // spreads the phases over almost the full circle, so both signs of the cosine occur.
  for (int k = h + 1; k < N; ++k) data[k] = static_cast<T>(data[k] * 3.0);  // phases in [-3, 3)
  data[0] = T(-0.75);
  const std::vector<T> original = data;
  fft.ConvertAbsArgToReIm(data.data());
  EXPECT_EQ(data[0], T(-0.75)) << "a negative magnitude at 0 keeps its sign";
  EXPECT_EQ(data[h], original[h]) << "the Nyquist position is not touched";
  const double tol = sizeof(T) == 4 ? 2e-7 : 1e-15;
  for (int k = 1; k < h; ++k) {
    const double m = original[k], p = original[h + k];
    EXPECT_NEAR(data[k], m * std::cos(p), tol) << k;
    EXPECT_NEAR(data[h + k], m * std::sin(p), tol) << k;
  }
}

TYPED_TEST(RealFFT, ConvertAbsArgToReImSpecialPhases) {
  using T = typename TypeParam::TValue;
  const int N = 2048, h = N / 2;
  typename TypeParam::TFFT fft(N);
  std::vector<T> data(N, T(1));
  // Phase 0 must be exact: magnitude 1 turns into 1 + 0i with no rounding left over.
  for (int k = h + 1; k < N; ++k) data[k] = 0;
  fft.ConvertAbsArgToReIm(data.data());
  for (int k = 0; k <= h; ++k) ASSERT_EQ(data[k], T(1)) << k;
  for (int k = h + 1; k < N; ++k) ASSERT_EQ(data[k], T(0)) << k;

  // The previous output is valid input again, as magnitude 1 with phase 0. Bin 5 alone is changed,
  // to magnitude 2.5 at a quarter turn, which gives 0 + 2.5i.
  data[5] = T(2.5);
  data[h + 5] = static_cast<T>(std::acos(-1.0) / 2);
  fft.ConvertAbsArgToReIm(data.data());
  EXPECT_NEAR(data[5], 0.0, 1e-6);
  EXPECT_NEAR(data[h + 5], 2.5, 1e-6);

  // Length 2 has a half of 1 and therefore no pairs, just DC and Nyquist, so nothing may change;
  // the 7 must not be taken for a phase.
  typename TypeParam::TFFT two(2);
  T pair[2] = {T(-3), T(7)};
  two.ConvertAbsArgToReIm(pair);
  EXPECT_EQ(pair[0], T(-3));
  EXPECT_EQ(pair[1], T(7));
}

TYPED_TEST(RealFFT, RescaleDataDividesExactlyByTheLength) {
  using T = typename TypeParam::TValue;
  typename TypeParam::TFFT fft(512);
  std::vector<T> data = RandomValues<T>(512, 8);
  const std::vector<T> original = data;
  data.push_back(T(42));  // beyond the length: untouched
  fft.RescaleData(data.data());
  // Equality is fair because 512 is a power of two: dividing by it and multiplying by 1/512 both
  // change nothing but the exponent.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(data[i], original[i] / T(512)) << i;
  EXPECT_EQ(data[512], T(42));
}

TEST(RealFFTPrecisions, SingleAndDoubleAgreeWithinSingleRounding) {
  const int N = 2048;
  TFFTRealSingle s(N);
  TFFTRealDouble d(N);
  const std::vector<float> xs = RandomValues<float>(N, 21);
  // Widening float to double is exact, so both transforms see identical input and the difference
  // comes from their arithmetic alone.
  const std::vector<double> xd(xs.begin(), xs.end());
  std::vector<float> fs(N);
  std::vector<double> fd(N);
  s.ForwardTransform(fs.data(), xs.data());
  d.ForwardTransform(fd.data(), xd.data());
  TRelativeRms err;
  for (int p = 0; p < N; ++p) err.Add(fs[p], fd[p]);
  EXPECT_LT(err.Value(), 1e-6);
}

}  // namespace
}  // namespace vornel
