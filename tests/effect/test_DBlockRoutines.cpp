// The block routines, every variant, against references formed here: sums and
// products in double (one rounding to single, see below), tanh in long
// double, magnitudes and sign bits by hand. Counts around the group sizes of
// the four- and eight-wide variants, blocks at every alignment with guard
// elements on both sides, in-place use, the choice of variants for each set
// of processor flags, and the pointers the library installed.
//
// Where the variants must agree bit for bit: add and scale (one operation
// on two floats rounded to single, whether formed in long double, double or
// single: 64 and 53 bits are both at least 2 x 24 + 2, so the double rounding
// cannot differ from the direct one), negate, and the maximum of data without
// NaN. With a NaN in the data the SSE maximum may differ from the scalar
// ones (a lane-wise max or min passes on whichever operand stands second),
// which is why only the scalar forms are held to the NaN rules. The tanh
// routines exist in one variant only and are checked against tanh within
// one unit in the last place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effect/DBlockRoutines.h"
#include "platform/FPU.h"

namespace vornel {
namespace {

std::uint32_t Bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float FromBits(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The routines are meant to run under the host's control word (64-bit
// precision, round to nearest); the test's own is restored afterwards.
class BlockRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = Get8087CW();
    LoadHostControlWord();
  }
  void TearDown() override { Set8087CW(FSaved); }

 private:
  std::uint16_t FSaved = 0;
};

constexpr std::int32_t kCounts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 1000};

// Zeros of both signs, extremes, denormals and ordinary values, then a
// pseudo-random fill in [-4, 4].
std::vector<float> TestData(std::int32_t count, unsigned seed) {
  static const float special[] = {0.0f,     -0.0f,   1.0f,    -1.0f,  0.5f,     -2.0f,   3.0e38f,
                                  -3.4e38f, 1.0e30f, -1e-30f, 1e-40f, -1.4e-45f, 0.1f,   -7.25f,
                                  12345.678f, 1.17549435e-38f, -65504.0f};
  std::vector<float> v(static_cast<std::size_t>(count));
  unsigned state = seed * 2654435761u + 12345u;
  for (std::int32_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    if ((state >> 28) < 5)
      v[i] = special[(state >> 8) % std::size(special)];
    else
      v[i] = static_cast<float>((state >> 8) % 16777216u) / 2097152.0f - 4.0f;
  }
  return v;
}

// A block at a chosen distance (in floats) from 16-byte alignment, with
// guard elements before and after that no routine may touch.
class TGuardedBlock {
 public:
  static constexpr int kGuard = 8;
  static constexpr std::uint32_t kGuardBits = 0x7FC0DEADu;

  TGuardedBlock(const std::vector<float>& values, int misalign)
      : FStorage(values.size() + 2 * kGuard + 8, FromBits(kGuardBits)) {
    const auto address = reinterpret_cast<std::uintptr_t>(FStorage.data() + kGuard);
    const int toAligned = static_cast<int>(((16 - address % 16) % 16) / sizeof(float));
    FStart = kGuard + toAligned + misalign;
    std::copy(values.begin(), values.end(), FStorage.begin() + FStart);
    FCount = values.size();
  }
  float* Data() { return FStorage.data() + FStart; }
  std::vector<float> Values() const {
    return {FStorage.begin() + FStart, FStorage.begin() + FStart + static_cast<std::ptrdiff_t>(FCount)};
  }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < FStorage.size(); ++i) {
      const bool inside = i >= std::size_t(FStart) && i < std::size_t(FStart) + FCount;
      if (!inside && Bits(FStorage[i]) != kGuardBits) return false;
    }
    return true;
  }

 private:
  std::vector<float> FStorage;
  int FStart = 0;
  std::size_t FCount = 0;
};

template <class R>
struct TVariant {
  const char* Name;
  R Routine;
};

const TVariant<TBlockAbsMaxRoutine> kAbsMaxVariants[] = {
    {"FPU", BlockAbsMaxFPU}, {"CMOV", BlockAbsMaxCMOV}, {"SSE", BlockAbsMaxSSE}};
const TVariant<TBlockAddRoutine> kAddVariants[] = {
    {"FPU", BlockAddFPU}, {"SSE", BlockAddSSE}, {"3DNow", BlockAdd3DNow}};
const TVariant<TBlockScaleRoutine> kScaleVariants[] = {
    {"FPU", BlockScaleFPU}, {"SSE", BlockScaleSSE}, {"3DNow", BlockScale3DNow}};

std::string Where(const char* variant, std::int32_t count, int misalign) {
  return std::string(variant) + " count " + std::to_string(count) + " misalign " + std::to_string(misalign);
}

// ---- largest magnitude

float ReferenceAbsMax(const std::vector<float>& v) {
  long double m = 0.0L;
  for (float x : v) m = std::max(m, std::fabs(static_cast<long double>(x)));
  return static_cast<float>(m);
}

TEST_F(BlockRoutines, AbsMaxMatchesReferenceForEveryVariant) {
  for (const auto& variant : kAbsMaxVariants)
    for (std::int32_t count : kCounts)
      for (int misalign = 0; misalign < 4; ++misalign) {
        const std::vector<float> values = TestData(count, static_cast<unsigned>(count + misalign));
        TGuardedBlock block(values, misalign);
        const float r = variant.Routine(block.Data(), count);
        SCOPED_TRACE(Where(variant.Name, count, misalign));
        EXPECT_EQ(Bits(r), Bits(ReferenceAbsMax(values)));
        EXPECT_EQ(block.Values(), values) << "the maximum changed its data";
        EXPECT_TRUE(block.GuardsIntact());
      }
}

TEST_F(BlockRoutines, AbsMaxFindsTheLargestWhereverItStands) {
  // Small values everywhere, the one large magnitude moved through every
  // position: first group, the sixteen-element blocks, single groups, tail.
  for (const auto& variant : kAbsMaxVariants)
    for (std::int32_t count : kCounts) {
      std::vector<std::int32_t> positions;
      for (std::int32_t p = 0; p < count; ++p)
        if (count <= 40 || p < 20 || p >= count - 20 || p % 97 == 0) positions.push_back(p);
      for (std::int32_t p : positions)
        for (float big : {100.0f, -100.0f}) {
          std::vector<float> v(static_cast<std::size_t>(count));
          for (std::int32_t i = 0; i < count; ++i) v[i] = (i % 3 == 0 ? -1.0f : 1.0f) * float(i % 50) / 64.0f;
          v[p] = big;
          SCOPED_TRACE(Where(variant.Name, count, 0) + " position " + std::to_string(p));
          EXPECT_EQ(variant.Routine(v.data(), count), 100.0f);
        }
    }
}

TEST_F(BlockRoutines, AbsMaxExamples) {
  struct TCase {
    std::vector<float> Data;
    float Expected;
  };
  const TCase cases[] = {
      {{0.5f, -2.0f, 1.0f, 0.0f}, 2.0f},
      {{-3.0f, 3.0f, 0.0f, 0.0f}, 3.0f},
      {{1.0f, -2.0f, 3.0f, -7.0f, 5.0f, -6.0f, 4.0f, 0.0f}, 7.0f},
      {{-0.25f}, 0.25f},                         // one element: its magnitude
      {{}, 0.0f},                                // none: 0
      // Zeros of either sign give +0, not -0.
      {{-0.0f, -0.0f, -0.0f, -0.0f, -0.0f}, 0.0f},
      {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
      {{0.0f, -0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.0f, 0.0f}, 0.0f},
      {{-kInf, 1.0f, 2.0f, 3.0f}, kInf},
  };
  for (const auto& variant : kAbsMaxVariants)
    for (const TCase& c : cases) {
      SCOPED_TRACE(Where(variant.Name, static_cast<std::int32_t>(c.Data.size()), 0));
      const float r = variant.Routine(c.Data.data(), static_cast<std::int32_t>(c.Data.size()));
      EXPECT_EQ(Bits(r), Bits(c.Expected));
    }
}

TEST_F(BlockRoutines, AbsMaxScalarFormsKeepALeadingNaNAndSkipLaterOnes) {
  struct TCase {
    std::vector<float> Data;
    bool NaNResult;
    float Expected;
  };
  const TCase cases[] = {
      {{kNaN}, true, 0.0f},
      {{kNaN, 5.0f, -9.0f}, true, 0.0f},  // a NaN first stays the result
      {{1.0f, kNaN, 0.5f}, false, 1.0f},  // a later NaN never replaces a number
      {{1.0f, kNaN, -3.0f}, false, 3.0f},  // and larger numbers after it still count
      {{-2.0f, 0.5f, kNaN}, false, 2.0f},
  };
  for (const auto& variant : {kAbsMaxVariants[0], kAbsMaxVariants[1]})
    for (const TCase& c : cases) {
      SCOPED_TRACE(Where(variant.Name, static_cast<std::int32_t>(c.Data.size()), 0));
      const float r = variant.Routine(c.Data.data(), static_cast<std::int32_t>(c.Data.size()));
      if (c.NaNResult)
        EXPECT_TRUE(std::isnan(r));
      else
        EXPECT_EQ(r, c.Expected);
    }
}

// ---- negate

TEST_F(BlockRoutines, NegateFlipsTheSignBitOfEveryElement) {
  for (std::int32_t count : kCounts)
    for (int misalign = 0; misalign < 4; ++misalign) {
      const std::vector<float> values = TestData(count, static_cast<unsigned>(7 * count + misalign));
      TGuardedBlock block(values, misalign);
      BlockNegateFPU(block.Data(), count);
      SCOPED_TRACE(Where("FPU", count, misalign));
      const std::vector<float> r = block.Values();
      for (std::int32_t i = 0; i < count; ++i) EXPECT_EQ(Bits(r[i]), Bits(values[i]) ^ 0x80000000u) << i;
      EXPECT_TRUE(block.GuardsIntact());
    }
  float v[] = {0.0f, -1.5f};
  BlockNegateFPU(v, 2);
  EXPECT_EQ(Bits(v[0]), 0x80000000u);  // -0
  EXPECT_EQ(v[1], 1.5f);
}

// ---- add and scale: every variant gives the correctly rounded single result

TEST_F(BlockRoutines, AddGivesTheRoundedSumForEveryVariant) {
  for (const auto& variant : kAddVariants)
    for (std::int32_t count : kCounts)
      for (int misalign = 0; misalign < 4; ++misalign) {
        const std::vector<float> source = TestData(count, static_cast<unsigned>(3 * count + misalign));
        const std::vector<float> dest = TestData(count, static_cast<unsigned>(5 * count + misalign + 1));
        TGuardedBlock s(source, misalign), d(dest, (misalign + 1) % 4);
        variant.Routine(s.Data(), d.Data(), count);
        SCOPED_TRACE(Where(variant.Name, count, misalign));
        const std::vector<float> r = d.Values();
        for (std::int32_t i = 0; i < count; ++i) {
          const float expected = static_cast<float>(double(source[i]) + double(dest[i]));
          ASSERT_EQ(Bits(r[i]), Bits(expected)) << i << ": " << source[i] << " + " << dest[i];
        }
        EXPECT_EQ(s.Values(), source) << "the source changed";
        EXPECT_TRUE(s.GuardsIntact());
        EXPECT_TRUE(d.GuardsIntact());
      }
}

TEST_F(BlockRoutines, AddInPlaceDoubles) {
  for (const auto& variant : kAddVariants)
    for (std::int32_t count : kCounts) {
      const std::vector<float> values = TestData(count, static_cast<unsigned>(count + 11));
      TGuardedBlock block(values, 1);
      variant.Routine(block.Data(), block.Data(), count);
      SCOPED_TRACE(Where(variant.Name, count, 1));
      const std::vector<float> r = block.Values();
      for (std::int32_t i = 0; i < count; ++i)
        ASSERT_EQ(Bits(r[i]), Bits(static_cast<float>(2.0 * double(values[i])))) << i;
      EXPECT_TRUE(block.GuardsIntact());
    }
}

TEST_F(BlockRoutines, AddSpecialSums) {
  // Overflow to infinity, cancellation to +0, -0 + -0, a denormal result.
  const float source[] = {3.0e38f, 1.5f, -0.0f, 1e-38f, 1.0f, 16777216.0f, -3.0e38f, 0.0f};
  const float dest[] = {3.0e38f, -1.5f, -0.0f, -9.9e-39f, 5.96046448e-8f, 1.0f, -3.0e38f, -0.0f};
  const float expected[] = {kInf, 0.0f, -0.0f, 1e-38f - 9.9e-39f, 1.0f, 16777216.0f, -kInf, 0.0f};
  for (const auto& variant : kAddVariants) {
    float d[8];
    std::copy(std::begin(dest), std::end(dest), d);
    variant.Routine(source, d, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Bits(d[i]), Bits(expected[i])) << variant.Name << " " << i;
  }
}

TEST_F(BlockRoutines, ScaleGivesTheRoundedProductForEveryVariant) {
  const float factors[] = {2.0f, -0.5f, 0.0f, -0.0f, 0.1f, 1e30f, 1e-30f, -3.0f};
  for (const auto& variant : kScaleVariants)
    for (float factor : factors)
      for (std::int32_t count : kCounts)
        for (int misalign = 0; misalign < 4; ++misalign) {
          const std::vector<float> values = TestData(count, static_cast<unsigned>(count * 13 + misalign));
          TGuardedBlock block(values, misalign);
          variant.Routine(block.Data(), count, factor);
          SCOPED_TRACE(Where(variant.Name, count, misalign) + " factor " + std::to_string(factor));
          const std::vector<float> r = block.Values();
          for (std::int32_t i = 0; i < count; ++i) {
            // The product of two floats is exact in double.
            const float expected = static_cast<float>(double(values[i]) * double(factor));
            ASSERT_EQ(Bits(r[i]), Bits(expected)) << i << ": " << values[i];
          }
          EXPECT_TRUE(block.GuardsIntact());
        }
}

TEST_F(BlockRoutines, ScaleOfSevenScalesAllSeven) {
  for (const auto& variant : kScaleVariants) {
    float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    variant.Routine(v, 7, 3.0f);
    const float expected[8] = {3, 6, 9, 12, 15, 18, 21, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], expected[i]) << variant.Name << " " << i;
  }
}

// ---- hard clip

TEST_F(BlockRoutines, HardClipLimitsTheRoundedProduct) {
  const float gains[] = {2.0f, 1.0f, 0.5f, -3.0f, 0.0f, 1e30f, 3.0e38f, 1e-20f, -1e25f};
  for (float gain : gains)
    for (std::int32_t count : kCounts)
      for (int misalign = 0; misalign < 4; ++misalign) {
        const std::vector<float> values = TestData(count, static_cast<unsigned>(count * 17 + misalign));
        TGuardedBlock block(values, misalign);
        BlockHardClipFPU(block.Data(), count, gain);
        SCOPED_TRACE(Where("FPU", count, misalign) + " gain " + std::to_string(gain));
        const std::vector<float> r = block.Values();
        for (std::int32_t i = 0; i < count; ++i) {
          const double g = double(gain) * double(values[i]);  // exact
          const float expected = static_cast<float>(std::clamp(g, -1.0, 1.0));
          ASSERT_EQ(Bits(r[i]), Bits(expected)) << i << ": " << values[i];
        }
        EXPECT_TRUE(block.GuardsIntact());
      }
}

TEST_F(BlockRoutines, HardClipExamples) {
  struct TCase {
    float Gain;
    std::vector<float> Data;
    std::vector<float> Expected;
  };
  const TCase cases[] = {
      {2.0f, {0.25f, 0.75f, -3.0f}, {0.5f, 1.0f, -1.0f}},
      // Products so large that g +- 1 rounds to g still clip to +-1.
      {1e30f, {1e-5f, -1e-5f, 3.0e38f, -3.0e38f}, {1.0f, -1.0f, 1.0f, -1.0f}},
      // Products so small that g + 1 rounds to 1 keep their value.
      {1e-20f, {1e-20f, -3e-15f}, {1e-40f, -3e-35f}},
      {1.0f, {-kInf, kInf, 1.0f, -1.0f}, {-1.0f, 1.0f, 1.0f, -1.0f}},
  };
  for (const TCase& c : cases) {
    std::vector<float> v = c.Data;
    BlockHardClipFPU(v.data(), static_cast<std::int32_t>(v.size()), c.Gain);
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], c.Expected[i]) << "gain " << c.Gain << " " << i;
  }
}

// ---- tanh: within one unit in the last place of the long-double value

// The distance between adjacent floats at x.
long double FloatUlp(long double x) {
  const float f = std::fabs(static_cast<float>(x));
  if (std::isinf(f)) return std::numeric_limits<long double>::infinity();
  return static_cast<long double>(std::nextafter(f, kInf)) - f;
}

// tanh formed through e^2y loses the absolute value to cancellation, by a few
// long-double units of 1 at most; below 1e-12 that shows in a float.
constexpr long double kTanhAbsoluteSlack = 1e-18L;

TEST_F(BlockRoutines, TanhMatchesTheLongDoubleTanh) {
  const float gains[] = {1.0f, 0.5f, -2.0f, 10.0f, 1e30f, 1e-30f, -1e38f};
  for (float gain : gains)
    for (std::int32_t count : kCounts)
      for (bool inPlace : {false, true}) {
        const std::vector<float> source = TestData(count, static_cast<unsigned>(count * 19 + inPlace));
        TGuardedBlock s(source, 1), d(std::vector<float>(source.size(), 42.0f), 2);
        float* dest = inPlace ? s.Data() : d.Data();
        BlockTanhFPU(s.Data(), dest, count, gain);
        SCOPED_TRACE(Where(inPlace ? "in place" : "apart", count, 1) + " gain " + std::to_string(gain));
        const std::vector<float> r = inPlace ? s.Values() : d.Values();
        for (std::int32_t i = 0; i < count; ++i) {
          const long double ref = std::tanh(static_cast<long double>(gain) * source[i]);
          ASSERT_FALSE(std::isnan(r[i])) << i << ": " << source[i];
          ASSERT_LE(std::fabs(r[i] - ref), FloatUlp(ref) + kTanhAbsoluteSlack) << i << ": " << source[i];
        }
        EXPECT_TRUE(s.GuardsIntact());
        EXPECT_TRUE(d.GuardsIntact());
      }
}

TEST_F(BlockRoutines, TanhExamplesAndSaturation) {
  struct TCase {
    float Source, Gain, Expected, Tolerance;
  };
  const TCase cases[] = {
      {0.5f, 1.0f, 0.4621172f, 5e-8f},
      {-0.5f, 1.0f, -0.4621172f, 5e-8f},
      {0.0f, 1.0f, 0.0f, 0.0f},
      {-20.0f, 1.0f, -1.0f, 0.0f},
      {20.0f, 1.0f, 1.0f, 0.0f},
      {6000.0f, 1.0f, 1.0f, 0.0f},  // e^2y beyond the long-double range
      {-6000.0f, 1.0f, -1.0f, 0.0f},
      {3.0e38f, 3.0e38f, 1.0f, 0.0f},
      {3.0e38f, -3.0e38f, -1.0f, 0.0f},
      {kInf, 1.0f, 1.0f, 0.0f},
      {-kInf, 1.0f, -1.0f, 0.0f},
  };
  for (const TCase& c : cases) {
    float d = 42.0f;
    BlockTanhFPU(&c.Source, &d, 1, c.Gain);
    EXPECT_NEAR(d, c.Expected, c.Tolerance) << c.Source << " gain " << c.Gain;
  }
}

// ---- fast tanh: the rational form, here expanded into powers

long double ReferenceFastTanh(float source, float gain) {
  const long double z = static_cast<long double>(gain) * source;
  const long double a = 2.0L * std::fabs(z);
  const long double p = a * a * a * a + 3.0L * a * a * a + 6.0L * a * a + 12.0L * a;
  const long double y = p / (p + 24.0L);
  return z < 0.0L ? -y : y;
}

TEST_F(BlockRoutines, FastTanhMatchesTheRationalForm) {
  const float gains[] = {1.0f, 0.5f, -2.0f, 10.0f, 1e-30f, 1e10f};
  for (float gain : gains)
    for (std::int32_t count : kCounts)
      for (bool inPlace : {false, true}) {
        const std::vector<float> source = TestData(count, static_cast<unsigned>(count * 23 + inPlace));
        TGuardedBlock s(source, 3), d(std::vector<float>(source.size(), 42.0f), 0);
        float* dest = inPlace ? s.Data() : d.Data();
        BlockFastTanhFPU(s.Data(), dest, count, gain);
        SCOPED_TRACE(Where(inPlace ? "in place" : "apart", count, 3) + " gain " + std::to_string(gain));
        const std::vector<float> r = inPlace ? s.Values() : d.Values();
        for (std::int32_t i = 0; i < count; ++i) {
          const long double ref = ReferenceFastTanh(source[i], gain);
          ASSERT_LE(std::fabs(r[i] - ref), FloatUlp(ref)) << i << ": " << source[i];
        }
        EXPECT_TRUE(s.GuardsIntact());
        EXPECT_TRUE(d.GuardsIntact());
      }
}

TEST_F(BlockRoutines, FastTanhExamplesAndSaturation) {
  struct TCase {
    float Source, Gain, Expected;
  };
  const TCase cases[] = {
      {0.5f, 1.0f, static_cast<float>(22.0 / 46.0)},  // a = 1: P = 22
      {-0.5f, 1.0f, -static_cast<float>(22.0 / 46.0)},
      {0.5f, -1.0f, -static_cast<float>(22.0 / 46.0)},  // a negative gain mirrors the curve
      {-0.5f, -1.0f, static_cast<float>(22.0 / 46.0)},
      {0.25f, 2.0f, static_cast<float>(22.0 / 46.0)},
      {0.0f, 1.0f, 0.0f},
      {1e-6f, 1.0f, 1e-6f},  // grows like Gain |x|
      {3.0e38f, 3.0e38f, 1.0f},
      {-3.0e38f, 3.0e38f, -1.0f},
      {kInf, 1.0f, 1.0f},  // P infinite: saturated, not infinity over infinity
      {-kInf, 1.0f, -1.0f},
  };
  for (const TCase& c : cases) {
    float d = 42.0f;
    BlockFastTanhFPU(&c.Source, &d, 1, c.Gain);
    EXPECT_NEAR(d, c.Expected, std::fabs(c.Expected) * 2e-7f) << c.Source << " gain " << c.Gain;
  }
  // 22/46 = 0.4782609 to seven places
  float d = 0.0f;
  const float half = 0.5f;
  BlockFastTanhFPU(&half, &d, 1, 1.0f);
  EXPECT_NEAR(d, 0.4782609f, 1e-7f);
}

TEST_F(BlockRoutines, FastTanhRisesTowardsOne) {
  // Odd, increasing in |x| and below 1 wherever it is not saturated.
  float previous = 0.0f;
  for (float x = 0.001f; x < 300.0f; x *= 1.1f) {
    float y = 0.0f, minusY = 0.0f;
    const float minusX = -x;
    BlockFastTanhFPU(&x, &y, 1, 1.0f);
    BlockFastTanhFPU(&minusX, &minusY, 1, 1.0f);
    EXPECT_EQ(minusY, -y) << x;
    EXPECT_GE(y, previous) << x;
    EXPECT_LE(y, 1.0f) << x;
    previous = y;
  }
  EXPECT_EQ(previous, 1.0f);
}

// ---- zero counts: nothing written

TEST_F(BlockRoutines, ZeroAndNegativeCountsTouchNothing) {
  for (std::int32_t count : {0, -1, -1000}) {
    TGuardedBlock a({}, 0), b({}, 1);
    for (const auto& v : kAbsMaxVariants) EXPECT_EQ(v.Routine(a.Data(), count), 0.0f) << v.Name;
    for (const auto& v : kAddVariants) v.Routine(a.Data(), b.Data(), count);
    for (const auto& v : kScaleVariants) v.Routine(a.Data(), count, 2.0f);
    BlockNegateFPU(a.Data(), count);
    BlockTanhFPU(a.Data(), b.Data(), count, 1.0f);
    BlockFastTanhFPU(a.Data(), b.Data(), count, 1.0f);
    BlockHardClipFPU(a.Data(), count, 2.0f);
    EXPECT_TRUE(a.GuardsIntact()) << count;
    EXPECT_TRUE(b.GuardsIntact()) << count;
  }
}

// ---- the selection

using TI = TCPUInstructions;

TEST(BlockRoutineSelection, FlagCombinations) {
  struct TCase {
    const char* Name;
    TI Flags;
    TBlockAbsMaxRoutine AbsMax;
    TBlockAddRoutine Add;
    TBlockScaleRoutine Scale;
  };
  const TCase cases[] = {
      {"none", TI{}, BlockAbsMaxFPU, BlockAddFPU, BlockScaleFPU},
      {"CMOV", TI{isCMOV}, BlockAbsMaxCMOV, BlockAddFPU, BlockScaleFPU},
      {"SSE", TI{isSSE}, BlockAbsMaxSSE, BlockAddSSE, BlockScaleSSE},
      {"SSE+CMOV", TI{isSSE, isCMOV}, BlockAbsMaxSSE, BlockAddSSE, BlockScaleSSE},
      {"3DNow", TI{is3DNow}, BlockAbsMaxFPU, BlockAdd3DNow, BlockScale3DNow},
      {"CMOV+3DNow", TI{isCMOV, is3DNow}, BlockAbsMaxCMOV, BlockAdd3DNow, BlockScale3DNow},
      {"SSE+3DNow", TI{isSSE, is3DNow}, BlockAbsMaxSSE, BlockAdd3DNow, BlockScale3DNow},
      {"CMOV+SSE+3DNow", TI{isCMOV, isSSE, is3DNow}, BlockAbsMaxSSE, BlockAdd3DNow, BlockScale3DNow},
      // Only CMOV, SSE and 3DNow! count, not their relatives.
      {"others", TI{isFPU, isMMX, isSSE2, isSSE3, isExMMX, isEx3DNow, isX64}, BlockAbsMaxFPU, BlockAddFPU,
       BlockScaleFPU},
      {"all", TI::FromImage(0xFFFF), BlockAbsMaxSSE, BlockAdd3DNow, BlockScale3DNow},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBlockRoutineSet s = SelectBlockRoutines(c.Flags);
    EXPECT_EQ(s.AbsMax, c.AbsMax);
    EXPECT_EQ(s.Add, c.Add);
    EXPECT_EQ(s.Scale, c.Scale);
    // One variant each, whatever the processor.
    EXPECT_EQ(s.Negate, &BlockNegateFPU);
    EXPECT_EQ(s.Tanh, &BlockTanhFPU);
    EXPECT_EQ(s.FastTanh, &BlockFastTanhFPU);
    EXPECT_EQ(s.HardClip, &BlockHardClipFPU);
  }
}

TEST_F(BlockRoutines, ResultsDoNotDependOnTheProcessor) {
  // Every flag combination's routines on the same NaN-free data give the
  // bits of the x87 set.
  const TBlockRoutineSet x87 = SelectBlockRoutines(TI{});
  for (unsigned image = 0; image < 8; ++image) {
    TI flags;
    if (image & 1) flags.Include(isCMOV);
    if (image & 2) flags.Include(isSSE);
    if (image & 4) flags.Include(is3DNow);
    const TBlockRoutineSet s = SelectBlockRoutines(flags);
    for (std::int32_t count : kCounts) {
      SCOPED_TRACE("flags " + std::to_string(image) + " count " + std::to_string(count));
      const std::vector<float> a = TestData(count, 101u + unsigned(count)), b = TestData(count, 202u + unsigned(count));
      EXPECT_EQ(Bits(s.AbsMax(a.data(), count)), Bits(x87.AbsMax(a.data(), count)));
      auto run = [&](const TBlockRoutineSet& set) {
        std::vector<std::vector<float>> out(7, b);
        set.Add(a.data(), out[0].data(), count);
        set.Scale(out[1].data(), count, 0.3f);
        set.Negate(out[2].data(), count);
        set.Tanh(a.data(), out[3].data(), count, 0.7f);
        set.FastTanh(a.data(), out[4].data(), count, 0.7f);
        set.HardClip(out[5].data(), count, 1.5f);
        set.Add(out[6].data(), out[6].data(), count);
        std::vector<std::uint32_t> bits;
        for (const auto& o : out)
          for (float x : o) bits.push_back(Bits(x));
        return bits;
      };
      EXPECT_EQ(run(s), run(x87));
    }
  }
}

TEST(BlockRoutineSelection, TheLibraryInstalledThisProcessorsVariants) {
  const TCPU cpu;
  const TBlockRoutineSet s = SelectBlockRoutines(cpu.Instructions());
  EXPECT_EQ(BlockAbsMax, s.AbsMax);
  EXPECT_EQ(BlockNegate, s.Negate);
  EXPECT_EQ(BlockTanh, s.Tanh);
  EXPECT_EQ(BlockFastTanh, s.FastTanh);
  EXPECT_EQ(BlockAdd, s.Add);
  EXPECT_EQ(BlockScale, s.Scale);
  EXPECT_EQ(BlockHardClip, s.HardClip);
  EXPECT_EQ(L1DataCacheSize, cpu.DataL1CacheSize());
  // Both targets need SSE (the 32-bit library is built for SSE2), so the
  // maximum is the SSE one here.
  EXPECT_TRUE(cpu.Instructions().Contains(isSSE));
  EXPECT_EQ(BlockAbsMax, &BlockAbsMaxSSE);
  // The pointers work as they are.
  float v[] = {0.25f, -4.0f, 1.0f, 2.0f, -3.0f};
  EXPECT_EQ(BlockAbsMax(v, 5), 4.0f);
}

}  // namespace
}  // namespace vornel
