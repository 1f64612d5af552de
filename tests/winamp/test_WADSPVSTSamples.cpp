// The bridge's PCM conversion: every 16- and 24-bit value against an integer
// reference of Round(v * scale / 2^bits) with ties to even, the 8-bit
// convention, clamping, and the kept channel set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "winamp/WADSPVST_Samples.h"

namespace {

using namespace vornel;

// n / 2^shift rounded to nearest, ties to even, in integers only.
std::int64_t DivPow2TiesEven(std::int64_t n, int shift) {
  // The working precondition is that 2^shift and twice the remainder fit in 64 bits. Tracing n =
  // -3 with shift 1: d = 2, q = -1 and r = -1, then the floor step makes q = -2 and r = 1. That is
  // a tie on an even q, so -1.5 rounds to -2.
  const std::int64_t d = std::int64_t{1} << shift;
  std::int64_t q = n >= 0 ? n / d : -((-n) / d);  // toward zero
  std::int64_t r = n - q * d;                     // same sign as n
  if (r < 0) {  // make the remainder non-negative: q = floor
    q -= 1;
    r += d;
  }
  // With q at the floor, rounding can only stay or go up by one, for either sign. The parity test
  // also holds for negative q: -0.5 reaches here as q = -1 with half left over, is odd, and
  // becomes 0.
  if (2 * r > d || (2 * r == d && (q & 1))) q += 1;
  return q;
}

TEST(BridgeSamples, Every16BitValueReturnsAsRoundOfVTimes32767Over32768) {
  int mismatches = 0;
  for (std::int32_t v = -32768; v <= 32767; ++v) {
    // At v = 16384 the product over 32768 is 16383.5, a tie that goes to the even 16384. At v =
    // -32768 it is exactly -32767, so the lowest input does not come back unchanged.
    const std::int32_t expected = static_cast<std::int32_t>(DivPow2TiesEven(std::int64_t{v} * 32767, 15));
    const std::int32_t got = FloatToPcm(PcmToFloat(v, 16), 16);
    // The counter moves only on a mismatch, because && skips the increment otherwise. The first
    // four are printed in detail and the rest are just counted for the final check.
    if (got != expected && ++mismatches < 5) ADD_FAILURE() << v << " gave " << got << ", expected " << expected;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(BridgeSamples, Every24BitValueReturnsAsRoundOfVTimes8388607Over8388608) {
  int mismatches = 0;
  for (std::int32_t v = -8388608; v <= 8388607; ++v) {
    // The product reaches about 2^46, so v must be widened to 64 bits before the multiplication.
    const std::int32_t expected = static_cast<std::int32_t>(DivPow2TiesEven(std::int64_t{v} * 8388607, 23));
    const std::int32_t got = FloatToPcm(PcmToFloat(v, 24), 24);
    if (got != expected && ++mismatches < 5) ADD_FAILURE() << v << " gave " << got << ", expected " << expected;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(BridgeSamples, KnownValuesAndLimits) {
  struct Case {
    std::int32_t bps;
    float y;
    std::int32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The range is symmetric: the lower limit is -32767, not -32768, and for 8 bits it is 1, which
  // is -127 + 128. NaN must land on that lower limit rather than on zero, so the order of the
  // clamping comparisons matters to these cases.
  const Case cases[] = {
      {16, 1.0f, 32767},   {16, 1.5f, 32767},     {16, -1.0f, -32767},  {16, -7.0f, -32767},
      {16, nan, -32767},   {16, inf, 32767},      {16, -inf, -32767},   {16, 0.0f, 0},
      {24, 1.0f, 8388607}, {24, 2.0f, 8388607},   {24, -1.0f, -8388607}, {24, nan, -8388607},
      {8, 0.0f, 128},      {8, 1.0f, 255},        {8, -1.0f, 1},        {8, 5.0f, 255},
      {8, nan, 1},         {8, 0.5f, 128 + 64},   // 63.5 rounds to the even 64
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToPcm(c.y, c.bps), c.expected) << c.bps << " bits, " << c.y;
}

TEST(BridgeSamples, EightBitIsUnsignedWithSilenceAt128) {
  EXPECT_EQ(PcmToFloat(128, 8), 0.0f);
  EXPECT_EQ(PcmToFloat(0, 8), -1.0f);
  // Dividing by 128 is exact in float, so plain equality is enough here. The top byte gives
  // 127/128, which means no 8-bit input reaches 1.0.
  EXPECT_EQ(PcmToFloat(255, 8), 127.0f / 128.0f);
  for (std::int32_t v = 0; v <= 255; ++v) {
    // The bias of 128 comes off before scaling and goes back on after rounding. Byte 0 becomes
    // -128 * 127 / 128 = -127 and returns as 1, while byte 192 gives 63.5, rounds to 64 and
    // returns as 192.
    const std::int64_t expected = DivPow2TiesEven((v - 128) * std::int64_t{127}, 7) + 128;
    EXPECT_EQ(FloatToPcm(PcmToFloat(v, 8), 8), expected) << v;
  }
}

// 16-bit stereo, the common case, goes through its own grouped path: every
// value again, in both channels, with frame counts that leave a tail.
TEST(BridgeSamples, Every16BitValueThroughTheStereoChannelSet) {
  std::vector<std::int16_t> pcm(2 * 65536);
  for (std::int32_t v = -32768; v <= 32767; ++v) {
    const std::size_t i = static_cast<std::size_t>(v + 32768);
    pcm[2 * i] = static_cast<std::int16_t>(v);
    // The right channel runs through the same range in reverse, from 32767 down to -32768. No
    // integer equals -1 minus itself, so the two samples of a frame always differ and swapped
    // channels cannot pass.
    pcm[2 * i + 1] = static_cast<std::int16_t>(-1 - v);
  }
  TBridgeChannels set;
  // The same set serves all three lengths, longest first, so the shorter runs work on storage that
  // still holds earlier samples.
  for (std::int32_t frames : {65536, 65535, 3}) {
    // Store overwrites its buffer, so each run gets a fresh copy and pcm stays intact as the
    // reference.
    std::vector<std::int16_t> work(pcm.begin(), pcm.begin() + 2 * frames);
    set.Load(work.data(), frames, 16, 2, 2);
    for (std::int32_t i = 0; i < frames; ++i) {
      ASSERT_EQ(set.Pointers()[0][i], pcm[2 * i] / 32768.0f);
      ASSERT_EQ(set.Pointers()[1][i], pcm[2 * i + 1] / 32768.0f);
    }
    set.Store(work.data(), frames, 16, 2);
    for (std::int32_t i = 0; i < 2 * frames; ++i)
      ASSERT_EQ(work[i], DivPow2TiesEven(std::int64_t{pcm[i]} * 32767, 15)) << frames << " frames, sample " << i;
  }
}

TEST(BridgeSamples, StereoStoreClampsAndRoundsLikeTheGeneralPath) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 32767 * 0.5 = 16383.5 exactly: a tie, which goes to the even 16384.
  const float ties[] = {0.5f, -0.5f};
  // The large finite values matter beside the infinities: 3.0e38f times 32767 would overflow a
  // float, yet must still end at the limit.
  const std::vector<float> values = {1.0f, 1.5f, -1.0f, -7.0f, nan, inf, -inf, 0.0f, -0.0f, ties[0], ties[1],
                                     -ties[1], 0.25f, -0.75f, 1e-30f, 3.0e38f, -3.0e38f};
  const std::int32_t frames = static_cast<std::int32_t>(values.size());
  std::vector<std::int16_t> pcm(2 * frames, 0);
  TBridgeChannels set;
  // Loading zeros serves to size the set; the test values are then written straight into the
  // channel buffers.
  set.Load(pcm.data(), frames, 16, 2, 2);
  for (std::int32_t i = 0; i < frames; ++i) {
    set.Pointers()[0][i] = values[i];
    // Reversing the list gives nearly every value a second position and another neighbour in its
    // frame.
    set.Pointers()[1][i] = values[frames - 1 - i];
  }
  set.Store(pcm.data(), frames, 16, 2);
  for (std::int32_t i = 0; i < frames; ++i) {
    EXPECT_EQ(pcm[2 * i], FloatToPcm(values[i], 16)) << "left " << i;
    EXPECT_EQ(pcm[2 * i + 1], FloatToPcm(values[frames - 1 - i], 16)) << "right " << i;
  }
  // The loop above only shows that the two paths agree with each other, so these two lines pin the
  // tie results to absolute numbers.
  EXPECT_EQ(FloatToPcm(ties[0], 16), 16384);
  EXPECT_EQ(FloatToPcm(ties[1], 16), -16384);
}

// The interleaved layout, read and written through the kept channel set.
TEST(BridgeSamples, ChannelSetLoadsAndStoresInterleavedSamples) {
  // Two frames of three channels, 24-bit: the bytes 00 00 80 are -8388608.
  std::vector<std::uint8_t> pcm = {0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
  TBridgeChannels set;
  set.Load(pcm.data(), 2, 24, 3, 3);
  ASSERT_EQ(set.Channels(), 3);
  float** ch = set.Pointers();
  EXPECT_EQ(ch[0][0], -1.0f);
  EXPECT_EQ(ch[1][0], 1.0f / 8388608.0f);
  EXPECT_EQ(ch[2][0], -1.0f / 8388608.0f);
  EXPECT_EQ(ch[0][1], 8388607.0f / 8388608.0f);
  EXPECT_EQ(ch[1][1], 0.5f);
  // The second frame shows the rounding: 8388607 scales to just above 8388606 and is stored as FE
  // FF 7F, while 0.5 gives 4194303.5, a tie that returns to the even 4194304, bytes 00 00 40.
  set.Store(pcm.data(), 2, 24, 3);
  // -8388608 comes back as -8388607 (01 00 80); 1 and -1 round to 1 and -1.
  const std::vector<std::uint8_t> expected = {0x01, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                                              0xFE, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
  EXPECT_EQ(pcm, expected);
}

TEST(BridgeSamples, ChannelsBeyondTheStreamAreZeroOnEveryLoad) {
  TBridgeChannels set;
  std::vector<std::int16_t> stereo = {1000, -1000, 2000, -2000};
  set.Load(stereo.data(), 2, 16, 2, 2);
  // A plug-in leaves something in channel 1; the next mono call must see it silent.
  set.Pointers()[1][0] = 0.75f;
  set.Pointers()[1][1] = -0.75f;
  std::vector<std::int16_t> mono = {16384, -16416};
  // The stream has one channel but two are requested, so the second has no source samples and must
  // be cleared.
  set.Load(mono.data(), 2, 16, 1, 2);
  EXPECT_EQ(set.Pointers()[1][0], 0.0f);
  EXPECT_EQ(set.Pointers()[1][1], 0.0f);
  set.Store(mono.data(), 2, 16, 1);
  // 16384 scales to the tie 16383.5 and goes to even. -16416 scales to about -16415.499, just
  // short of a tie, and so rounds to -16415.
  EXPECT_EQ(mono, (std::vector<std::int16_t>{16384, -16415}));
}

TEST(BridgeSamples, ChannelSetGrowsAndKeepsItsStorage) {
  TBridgeChannels set;
  std::vector<std::int16_t> pcm(6 * 576, 7);
  set.Load(pcm.data(), 576, 16, 6, 6);
  EXPECT_EQ(set.Channels(), 6);
  EXPECT_EQ(set.Frames(), 576);
  float* first = set.Pointers()[0];
  set.Load(pcm.data(), 100, 16, 2, 2);  // smaller: nothing moves
  EXPECT_EQ(set.Pointers()[0], first);
  // The channel count does not shrink with a narrower load. Channels 2 to 5 still hold 7/32768
  // from the first load unless this one clears them, which the loop below checks.
  EXPECT_EQ(set.Channels(), 6);
  for (int c = 2; c < 6; ++c)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(set.Pointers()[c][i], 0.0f);
  std::vector<std::int16_t> more(2 * 4096, -3);
  // Now the frame count outgrows the storage. Reading the last sample of the second channel
  // through a fresh Pointers() call shows that the growth covered the full length.
  set.Load(more.data(), 4096, 16, 2, 2);
  EXPECT_EQ(set.Frames(), 4096);
  EXPECT_EQ(set.Pointers()[1][4095], -3.0f / 32768.0f);
}

}  // namespace
