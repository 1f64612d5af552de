/*
 * Pins down what a change of transform length does to an object: half and order are derived, the
 * shared bit-reversal table and the kernels are bound, and then the size event fires. The tables
 * sit in one list for the whole process, which grows when a length is first requested. Tests that
 * count entries therefore compare with a count read at their own start or accept a minimum.
 * Single, double and base objects of equal length must end up pointing at the same table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fft/DFFTR.h"
#include "fft/DFFTRD.h"
#include "fft/DFFTRS.h"

namespace vornel {
namespace {

// Slow reference for the tables: bit b of the value moves to bit bits - 1 - b. With bits = 3, 1
// (001) becomes 4 (100) and 6 (110) becomes 3 (011). With bits = 0 the loop does not run and the
// result is 0.
std::int32_t ReverseBits(std::int32_t value, int bits) {
  std::int32_t r = 0;
  for (int b = 0; b < bits; ++b)
    if (value & (1 << b)) r |= 1 << (bits - 1 - b);
  return r;
}

TEST(BitReversedLUT, SmallTablesSpelledOut) {
  // The argument is an order, not a length: a table of order k has 1 << k entries, so order 0
  // still holds the single entry 0.
  const TBitReversedLUT zero(0), one(1), three(3);
  ASSERT_EQ(zero.Table().Length(), 1);
  EXPECT_EQ(zero.Table()[0], 0);
  ASSERT_EQ(one.Table().Length(), 2);
  EXPECT_EQ(one.Table()[0], 0);
  EXPECT_EQ(one.Table()[1], 1);
  const std::vector<std::int32_t> eight(three.Table().begin(), three.Table().end());
  EXPECT_EQ(eight, (std::vector<std::int32_t>{0, 4, 2, 6, 1, 5, 3, 7}));
}

TEST(BitReversedLUT, StartUpListHoldsEveryLengthUpTo32768InOrder) {
  // A minimum, not an exact count, because other tests in this process may already have appended
  // longer tables. Index i holds length 2 << i, from 2 at i = 0 to 32768 at i = 14, and so
  // reverses i + 1 bits.
  ASSERT_GE(LUTListCount(), 15);
  for (int i = 0; i < 15; ++i) {
    const int length = 2 << i;
    EXPECT_EQ(LUTListLength(i), length);
    const TIntegerArray& table = FindBitReversedLUT(length).Table();
    ASSERT_EQ(table.Length(), length);
    for (int j = 0; j < length; ++j) ASSERT_EQ(table[j], ReverseBits(j, i + 1)) << "length " << length << " j " << j;
  }
  EXPECT_THROW(LUTListLength(LUTListCount()), std::out_of_range);
}

TEST(BitReversedLUT, UnknownLengthIsAppendedOnceAndShared) {
  // The shortest length beyond the start-up list that no test has used yet.
  const int before = LUTListCount();
  auto listed = [&](int length) {
    for (int i = 0; i < before; ++i)
      if (LUTListLength(i) == length) return true;
    return false;
  };
  // 65536 is the first power of two past the start-up list. Doubling until the length is unlisted
  // keeps the test valid when it is repeated in one process.
  int length = 1 << 16;
  while (listed(length)) length <<= 1;
  TFFTRealSingle a(length);
  ASSERT_EQ(LUTListCount(), before + 1);
  EXPECT_EQ(LUTListLength(before), length);
  EXPECT_EQ(a.BitRevLUT()->Table().Length(), length);
  TFFTRealDouble b(length);
  EXPECT_EQ(LUTListCount(), before + 1);
  EXPECT_EQ(a.BitRevLUT(), b.BitRevLUT());
}

TEST(BitReversedLUT, ObjectsOfOneLengthShareTheirTable) {
  TFFTRealSingle s(4096);
  TFFTRealDouble d(4096);
  TFFTReal base(4096);
  EXPECT_EQ(s.BitRevLUT(), d.BitRevLUT());
  EXPECT_EQ(s.BitRevLUT(), base.BitRevLUT());
  EXPECT_EQ(s.BitRevLUT(), &FindBitReversedLUT(4096));
  s.SetFFTLength(2048);
  EXPECT_EQ(s.BitRevLUT(), &FindBitReversedLUT(2048));
  EXPECT_EQ(d.BitRevLUT(), &FindBitReversedLUT(4096)) << "the old table stays for other objects";
}

TEST(FFTReal, BitCountOfLength) {
  EXPECT_EQ(BitCountOfLength(1), 0);
  EXPECT_EQ(BitCountOfLength(2), 1);
  EXPECT_EQ(BitCountOfLength(4096), 12);
  EXPECT_EQ(BitCountOfLength(1 << 30), 30);
}

TEST(FFTReal, LengthDerivesHalfOrderAndTable) {
  struct TCase {
    int Length, Half, Order;
  };
  // Length 1 is the corner case: half is 1 / 2 = 0 and the order is 0, yet a table of one entry
  // must still be bound.
  for (const TCase c : {TCase{1, 0, 0}, TCase{2, 1, 1}, TCase{8, 4, 3}, TCase{2048, 1024, 11}, TCase{4096, 2048, 12},
                        TCase{32768, 16384, 15}}) {
    SCOPED_TRACE(c.Length);
    TFFTRealSingle s(c.Length);
    TFFTRealDouble d(c.Length);
    for (const TFFTReal* f : {static_cast<const TFFTReal*>(&s), static_cast<const TFFTReal*>(&d)}) {
      EXPECT_EQ(f->FFTLength(), c.Length);
      EXPECT_EQ(f->FFTLengthHalf(), c.Half);
      EXPECT_EQ(f->FFTOrder(), c.Order);
      ASSERT_NE(f->BitRevLUT(), nullptr);
      EXPECT_EQ(f->BitRevLUT()->Table().Length(), c.Length);
    }
  }
}

TEST(FFTReal, DefaultConstructionIs8192Rectangular) {
  TFFTReal base;
  TFFTRealSingle s;
  TFFTRealDouble d;
  for (const TFFTReal* f : {&base, static_cast<TFFTReal*>(&s), static_cast<TFFTReal*>(&d)}) {
    EXPECT_EQ(f->FFTLength(), 8192);
    EXPECT_EQ(f->FFTLengthHalf(), 4096);
    EXPECT_EQ(f->FFTOrder(), 13);
    EXPECT_EQ(f->WindowMode(), wmRectangular);
    EXPECT_FALSE(f->ApplyWindow());
    EXPECT_FALSE(f->Rescale());
    EXPECT_FALSE(f->ReIm2AbsArg());
    EXPECT_FALSE(f->AbsArg2ReIm());
  }
  EXPECT_EQ(s.WindowFactor(), 1.0);
  EXPECT_EQ(d.WindowFactor(), 1.0);
}

// The event fires once per effective change, after the new kernels are bound:
// a transform from inside the handler already works at the new length.
template <class TFFT, class T>
void ExpectSizeChangedAfterBinding() {
  TFFT fft(64);
  int fired = 0;
  bool impulseOk = false;
  fft.SetOnSizeChanged([&](TFFTReal* sender) {
    ++fired;
    EXPECT_EQ(sender, &fft);
    const int N = fft.FFTLength();
    // The fill of 9 exposes positions the transform fails to write. An impulse at sample 0 has the
    // spectrum 1 + 0i in every bin, so the packed result is 1 at positions 0 to N/2 (real parts)
    // and 0 above (imaginary parts).
    std::vector<T> x(N), f(N, T(9));
    x[0] = 1;
    fft.ForwardTransform(f.data(), x.data());
    impulseOk = true;
    for (int p = 0; p < N; ++p) impulseOk = impulseOk && f[p] == (p <= N / 2 ? T(1) : T(0));
  });
  fft.SetFFTLength(64);
  EXPECT_EQ(fired, 0) << "the same length changes nothing";
  fft.SetFFTLength(256);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(impulseOk);
  fft.SetFFTLength(8);
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(impulseOk);
  fft.SetFFTLength(8);
  EXPECT_EQ(fired, 2);
}

TEST(FFTReal, SizeChangedFiresOncePerChangeAfterBinding) {
  ExpectSizeChangedAfterBinding<TFFTRealSingle, float>();
  ExpectSizeChangedAfterBinding<TFFTRealDouble, double>();
}

TEST(FFTReal, RejectedLengthLeavesTheObjectUnchanged) {
  TFFTRealSingle fft(1024);
  int fired = 0;
  fft.SetOnSizeChanged([&](TFFTReal*) { ++fired; });
  const TBitReversedLUT* lut = fft.BitRevLUT();
  // Zero, negatives, values that are not powers of two, and two values above 1 << 30, the largest
  // length whose order these tests check.
  for (int bad : {0, -1, -1024, 3, 1000, 1025, (1 << 30) + 1, 0x7fffffff}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(fft.SetFFTLength(bad), std::invalid_argument);
    EXPECT_EQ(fft.FFTLength(), 1024);
    EXPECT_EQ(fft.FFTOrder(), 10);
    EXPECT_EQ(fft.BitRevLUT(), lut);
  }
  EXPECT_EQ(fired, 0);
  EXPECT_THROW(TFFTRealDouble(12), std::invalid_argument);
  std::vector<float> x(1024), f(1024);
  x[0] = 1;
  fft.ForwardTransform(f.data(), x.data());
  EXPECT_EQ(f[512], 1.0f);
}

}  // namespace
}  // namespace vornel
