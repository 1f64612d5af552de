/*
 * Runs each window over a block of ones, which yields its factors, and compares them with closed
 * formulas or tabulated values. Setting the mode selects the routine and the correction factor,
 * while the length is taken when the window is applied. The two precisions deliberately differ for
 * several modes: the double cosine windows lie one sample earlier, and Welch has another shape
 * altogether. Expected values must therefore be chosen per precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"
#include "tests/fft/FFTTestSupport.h"

namespace vornel {
namespace {

using fft_test::TDoublePrecision;
using fft_test::TSinglePrecision;

const long double Pi = std::acos(-1.0L);

// The factors a window applies: the window run over a block of ones.
template <class TFFT>
auto WindowOf(TFFT& fft) {
  using T = std::remove_const_t<std::remove_pointer_t<decltype(TFFT::CosTable().Data())>>;
  std::vector<T> w(fft.FFTLength(), T(1));
  fft.WindowFunction(w.data());
  return w;
}
// Builds a new object per call, so no routine bound for an earlier mode can carry over. TFFT
// cannot be deduced here and must be named by the caller.
template <class TFFT>
auto WindowOf(int N, TWindowMode mode) {
  TFFT fft(N);
  fft.SetWindowMode(mode);
  return WindowOf(fft);
}

TEST(Windows, FactorsAndBindingByMode) {
  // Indexed by the numeric value of TWindowMode, so the entries must follow the order of the
  // enumeration. The comparison is exact for the single object too: a factor such as 2.0317 has to
  // be held as a double there.
  const double factors[12] = {1.0, 2.0, 2.0317, 1.8768, 2.0, 2.0323, 2.8, 2.0, 2.0, 2.0, 2.0, 2.0};
  TFFTRealSingle s(16);
  TFFTRealDouble d(16);
  EXPECT_EQ(s.WindowFactor(), 1.0);
  for (int m = 0; m < 12; ++m) {
    s.SetWindowMode(TWindowMode(m));
    d.SetWindowMode(TWindowMode(m));
    EXPECT_EQ(s.WindowMode(), TWindowMode(m));
    EXPECT_EQ(s.WindowFactor(), factors[m]) << m;
    EXPECT_EQ(d.WindowFactor(), factors[m]) << m;
  }
}

TEST(Windows, ModesWithoutARoutineKeepThePreviousBinding) {
  TFFTRealSingle s(2048);
  s.SetWindowMode(wmHamming);
  const auto hamming = WindowOf(s);
  // For these modes the reported mode changes while the routine and the factor stay those of
  // Hamming, so WindowMode alone does not tell which window is applied.
  for (TWindowMode m : {wmAlbrecht5T, wmAlbrecht6T, wmAlbrecht10T}) {
    s.SetWindowMode(m);
    EXPECT_EQ(s.WindowMode(), m);
    EXPECT_EQ(s.WindowFactor(), 1.8768);
    EXPECT_EQ(WindowOf(s), hamming);
  }
}

TEST(Windows, RectangularLeavesDataBitIdentical) {
  const auto xs = fft_test::RandomValues<float>(256, 1);
  const auto xd = fft_test::RandomValues<double>(256, 1);
  auto ys = xs;
  auto yd = xd;
  TFFTRealSingle s(256);
  TFFTRealDouble d(256);
  s.WindowFunction(ys.data());
  d.WindowFunction(yd.data());
  EXPECT_EQ(std::memcmp(ys.data(), xs.data(), 256 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(yd.data(), xd.data(), 256 * sizeof(double)), 0);
}

// Windows multiply, rather than replace, the data.
TEST(Windows, TheWindowMultipliesTheBlock) {
  TFFTRealDouble d(64);
  d.SetWindowMode(wmBlackman);
  const auto w = WindowOf(d);
  auto x = fft_test::RandomValues<double>(64, 2);
  const auto original = x;
  d.WindowFunction(x.data());
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(x[i], original[i] * w[i], 3e-16) << i;
}

TEST(Windows, HammingAt2048Single) {
  const auto w = WindowOf<TFFTRealSingle>(2048, wmHamming);
  // The single window is 0.54 - 0.46 cos(2 pi i / N): 0.54 - 0.46 = 0.08 at i = 0 and 0.54 + 0.46
  // = 1 at i = 1024. One sample from the peak it has dropped by about 2.2e-6.
  EXPECT_NEAR(w[0], 0.08, 1e-7);
  EXPECT_NEAR(w[1024], 1.0, 1e-7);
  EXPECT_NEAR(w[1023], 0.9999978, 1e-7);
  EXPECT_NEAR(w[1025], 0.9999978, 1e-7);
  EXPECT_NEAR(w[1], 0.0800022, 1e-7);
  EXPECT_NEAR(w[2047], 0.0800022, 1e-7);
  // Symmetric about 1024. Sample 0 is left out because its partner would be sample 2048, beyond
  // the block.
  for (int i = 1; i < 1024; ++i) ASSERT_NEAR(w[1024 - i], w[1024 + i], 2e-7) << i;
}

TEST(Windows, HammingAt2048DoubleLiesOneSampleEarlier) {
  const auto w = WindowOf<TFFTRealDouble>(2048, wmHamming);
  // The double window uses i + 1 in the angle, so the full turn that gives 0.08 falls on the last
  // sample and the peak on 1023.
  EXPECT_NEAR(w[2047], 0.08, 1e-12);
  EXPECT_NEAR(w[1023], 1.0, 1e-12);
  EXPECT_NEAR(w[1022], 0.9999978, 1e-7);
  EXPECT_NEAR(w[1024], 0.9999978, 1e-7);
  EXPECT_NEAR(w[0], 0.0800022, 1e-7);
  EXPECT_NEAR(w[2046], 0.0800022, 1e-7);
  for (int i = 1; i < 1023; ++i) ASSERT_NEAR(w[1023 - i], w[1023 + i], 1e-12) << i;
}

// Every cosine-sum window against its formula, with the angle of each
// precision: t = 2 pi i / N, 2 pi (i+1) / N, or 2 pi i / (N-1) for the flat top.
TEST(Windows, CosineSumShapes) {
  enum TAngle { atI, atIPlusOne, atFlatTop };
  struct TCase {
    TWindowMode Mode;
    double a0, a1, a2, a3;
    TAngle Single, Double;
  };
  const TCase cases[] = {
      {wmHanning, 0.5, 0.5, 0, 0, atI, atIPlusOne},
      {wmHamming, 0.54, 0.46, 0, 0, atI, atIPlusOne},
      {wmBlackman, 0.42, 0.5, 0.08, 0, atI, atIPlusOne},
      {wmBlackmanHarris, 0.35875, 0.48829, 0.14128, 0.01168, atI, atIPlusOne},
      {wmAlbrecht2T, 0.5383553946707251, 0.4616446053292749, 0, 0, atIPlusOne, atIPlusOne},
      {wmAlbrecht3T, 0.4243800934609435, 0.4973406350967378, 0.07827927144231873, 0, atIPlusOne, atIPlusOne},
      {wmAlbrecht4T, 0.3635819267707608, 0.4891774371450171, 0.1365995139786921, 0.01064112210553003,
       atIPlusOne, atIPlusOne},
      {wmFlatTop, 0.2810639, 0.5208972, 0.1980399, 0, atFlatTop, atFlatTop},
  };
  for (const int N : {8, 64, 1024}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << " N " << N);
      auto expected = [&](TAngle a, int i) {
        // For a Hanning window with N = 8, sample 0 is 0 with the angle at i, but 0.5 - 0.5 cos(45
        // degrees), about 0.146, with the angle at i + 1. Confusing the two angles is far outside
        // the tolerances.
        const long double t = a == atI ? 2 * Pi * i / N : a == atIPlusOne ? 2 * Pi * (i + 1) / N : 2 * Pi * i / (N - 1);
        return static_cast<double>(c.a0 - c.a1 * std::cos(t) + c.a2 * std::cos(2 * t) - c.a3 * std::cos(3 * t));
      };
      const auto ws = WindowOf<TFFTRealSingle>(N, c.Mode);
      const auto wd = WindowOf<TFFTRealDouble>(N, c.Mode);
      for (int i = 0; i < N; ++i) {
        ASSERT_NEAR(ws[i], expected(c.Single, i), 3e-7) << "single i " << i;
        ASSERT_NEAR(wd[i], expected(c.Double, i), 1e-13) << "double i " << i;
      }
    }
  }
}

// The single-precision cosine evaluations take the angle (k i) s with s = 2 pi / N
// (2 pi / (N-1) for the flat top) rounded once: to a Single for Hamming and
// the flat top, to a Double for the others. The two roundings differ by about
// 3e-8 relative, which moves about half the samples of a 2048-point window by
// an ulp or two: more than CosineSumShapes can see, and the effect designs
// its filter with the single Hamming window at that length. The reference is
// the cosine sum in long double with the step rounded as named; a libm that
// differs in the last bit of a long double cosine may flip a few roundings.
TEST(Windows, SingleCosineSumsRoundTheirAngleStepAsNamed) {
  struct TCase {
    TWindowMode Mode;
    long double a0, a1, a2, a3;
    bool StepIsSingle, FlatTop;
  };
  const TCase cases[] = {
      {wmHanning, 0.5L, 0.5L, 0, 0, false, false},
      {wmHamming, 0.54L, 0.46L, 0, 0, true, false},
      {wmBlackman, 0.42L, 0.5L, 0.08L, 0, false, false},
      {wmBlackmanHarris, 0.35875L, 0.48829L, 0.14128L, 0.01168L, false, false},
      {wmFlatTop, 0.2810639L, 0.5208972L, 0.1980399L, 0, true, true},
  };
  for (const int N : {2048, 4096}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << " N " << N);
      const long double exact = 2 * Pi / (c.FlatTop ? N - 1 : N);
      // The step is rounded once and then widened again, so this one rounding is the sole
      // difference from the exact angle.
      const long double s = c.StepIsSingle ? static_cast<long double>(static_cast<float>(exact))
                                           : static_cast<long double>(static_cast<double>(exact));
      const auto w = WindowOf<TFFTRealSingle>(N, c.Mode);
      int differing = 0;
      for (int i = 0; i < N; ++i) {
        // The index is multiplied by 2 or 3 as an integer before the step is applied, so the
        // harmonics reuse the same rounded step instead of rounding one of their own.
        const long double t1 = static_cast<long double>(i) * s, t2 = static_cast<long double>(2 * i) * s,
                          t3 = static_cast<long double>(3 * i) * s;
        const float want = static_cast<float>(c.a0 - c.a1 * std::cos(t1) + c.a2 * std::cos(t2) - c.a3 * std::cos(t3));
        if (w[i] != want) {
          ++differing;
          ASSERT_LE(std::fabs(w[i] - want), 6e-8f) << "i " << i;
        }
      }
      // Allows 32 of 2048 samples to differ, each by no more than about one float ulp near 1. A
      // step rounded to the wrong type would move about half of them, roughly 1024.
      EXPECT_LE(differing, N / 64);
    }
  }
}

TEST(Windows, BartlettAt8) {
  // The values are min(i, 7 - i) / 4. With an even length the peak falls between samples 3 and 4,
  // so no sample reaches 1. All the values are exact in binary, which permits equality in both
  // precisions.
  const std::vector<double> expected = {0, 0.25, 0.5, 0.75, 0.75, 0.5, 0.25, 0};
  const auto ws = WindowOf<TFFTRealSingle>(8, wmBartlett);
  const auto wd = WindowOf<TFFTRealDouble>(8, wmBartlett);
  EXPECT_EQ(std::vector<double>(ws.begin(), ws.end()), expected);
  EXPECT_EQ(wd, expected);
}

TEST(Windows, WelchAt8DiffersByPrecision) {
  // The single window is 1 - (d/4)^2 with d = 3, 2, 1, 0, 0, 1, 2, 3, so it starts at 1 - 9/16 =
  // 0.4375. The double one is 1 - (i/8)^2, which falls from 1 at the first sample to 1 - 49/64 =
  // 0.234375 at the last.
  const std::vector<double> single = {0.4375, 0.75, 0.9375, 1, 1, 0.9375, 0.75, 0.4375};
  const std::vector<double> dbl = {1, 0.984375, 0.9375, 0.859375, 0.75, 0.609375, 0.4375, 0.234375};
  const auto ws = WindowOf<TFFTRealSingle>(8, wmWelch);
  const auto wd = WindowOf<TFFTRealDouble>(8, wmWelch);
  EXPECT_EQ(std::vector<double>(ws.begin(), ws.end()), single);
  EXPECT_EQ(wd, dbl);
}

TEST(Windows, GaussianAt8IsCentredOnTheMiddleSample) {
  const auto ws = WindowOf<TFFTRealSingle>(8, wmGaussian);
  const auto wd = WindowOf<TFFTRealDouble>(8, wmGaussian);
  EXPECT_EQ(wd[4], 1.0);
  // The exponent is -5 ((2i - N) / N)^2: at i = 2 it is -5 * 16 / 64 = -1.25. Samples 2 and 6 have
  // the same square and so must match exactly.
  EXPECT_NEAR(wd[2], 0.2865048, 1e-7);
  EXPECT_EQ(wd[2], wd[6]);
  EXPECT_NEAR(wd[0], 0.006737946999085467, 1e-17);
  for (int i = 0; i < 8; ++i) {
    const double e = std::exp(-5.0 * (2 * i - 8) * (2 * i - 8) / 64.0);
    EXPECT_NEAR(wd[i], e, 1e-16) << i;
    EXPECT_NEAR(ws[i], e, 1e-7) << i;
  }
}

// At N = 65536, N^2 no longer fits 32 bits.
TEST(Windows, GaussianAndWelchHoldBeyond32BitSquares) {
  const int N = 1 << 16, h = N / 2;
  // The formulas below use this double, because 65536 squared is 2^32 and would overflow an int.
  const double n = N;
  const auto gd = WindowOf<TFFTRealDouble>(N, wmGaussian);
  EXPECT_NEAR(gd[0], std::exp(-5.0), 1e-16);
  EXPECT_EQ(gd[h], 1.0);
  // At the last sample 2i - N is 2(N - 1) - N = N - 2, so the window does not come all the way
  // back down to exp(-5).
  EXPECT_NEAR(gd[N - 1], std::exp(-5.0 * (n - 2) * (n - 2) / (n * n)), 1e-15);
  const auto gs = WindowOf<TFFTRealSingle>(N, wmGaussian);
  EXPECT_NEAR(gs[0], std::exp(-5.0), 1e-9);
  const auto wd = WindowOf<TFFTRealDouble>(N, wmWelch);
  EXPECT_EQ(wd[0], 1.0);
  EXPECT_NEAR(wd[N - 1], 1.0 - (n - 1) * (n - 1) / (n * n), 1e-15);
  const auto ws = WindowOf<TFFTRealSingle>(N, wmWelch);
  EXPECT_EQ(ws[h], 1.0f);
  EXPECT_NEAR(ws[0], 1.0 - 4.0 * (h - 1.0) * (h - 1.0) / (n * n), 1e-7);
  EXPECT_NEAR(ws[N - 1], ws[0], 1e-7);
}

TEST(Windows, SingleSampleBlocks) {
  // The first argument is an empty tag passed for its type alone, which names the transform class
  // to use.
  auto one = [](auto precision, TWindowMode mode) {
    using P = decltype(precision);
    return WindowOf<typename P::TFFT>(1, mode)[0];
  };
  EXPECT_EQ(one(TSinglePrecision{}, wmBartlett), 1.0f);
  EXPECT_EQ(one(TDoublePrecision{}, wmBartlett), 1.0);
  EXPECT_EQ(one(TSinglePrecision{}, wmWelch), 1.0f);
  EXPECT_EQ(one(TDoublePrecision{}, wmWelch), 1.0);
  // With N = 1 and i = 0 the Gaussian term (2i - N) / N is -1, hence exp(-5). Hamming gives 0.08
  // in both precisions, since the angle is 0 in one and a full turn in the other.
  EXPECT_NEAR(one(TDoublePrecision{}, wmGaussian), std::exp(-5.0), 1e-16);
  EXPECT_NEAR(one(TSinglePrecision{}, wmHamming), 0.08, 1e-8);
  EXPECT_NEAR(one(TDoublePrecision{}, wmHamming), 0.08, 1e-15);
  // The flat top's step divides by N - 1: the single sample gets t = 0.
  EXPECT_NEAR(one(TSinglePrecision{}, wmFlatTop), 0.2810639 - 0.5208972 + 0.1980399, 1e-8);
  EXPECT_NEAR(one(TDoublePrecision{}, wmFlatTop), 0.2810639 - 0.5208972 + 0.1980399, 1e-15);
}

TEST(Windows, ALaterLengthIsHonouredWithoutRebinding) {
  TFFTRealSingle s(2048);
  s.SetWindowMode(wmHamming);
  // The mode is set before the length changes, so the routine bound at 2048 has to use the new
  // length: the peak moves to 2048, and sample 1024 becomes the quarter point, where the cosine is
  // 0 and 0.54 remains.
  s.SetFFTLength(4096);
  // One element more than the length, to show that the window stops at 4096 samples.
  std::vector<float> w(4097, 1.0f);
  s.WindowFunction(w.data());
  EXPECT_NEAR(w[0], 0.08, 1e-7);
  EXPECT_NEAR(w[2048], 1.0, 1e-7);
  EXPECT_NEAR(w[1024], 0.54, 1e-6);
  EXPECT_EQ(w[4096], 1.0f) << "beyond the length";
}

TEST(Windows, DoubleHanningIsTheSingleOneMovedOneSampleEarlier) {
  const int N = 512;
  const auto ws = WindowOf<TFFTRealSingle>(N, wmHanning);
  const auto wd = WindowOf<TFFTRealDouble>(N, wmHanning);
  // The modulo pairs the last double sample with single sample 0; both stand at a whole turn,
  // where the window is 0.
  for (int i = 0; i < N; ++i) ASSERT_NEAR(wd[i], ws[(i + 1) % N], 2e-7) << i;
}

}  // namespace
}  // namespace vornel
