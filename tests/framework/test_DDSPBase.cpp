/*
 * Checks the sample arrays and small float helpers that signal code builds on: what resizing
 * keeps, clears and releases, how a set of channels can be read as raw pointers, and how clamping
 * treats odd input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/DDSPBase.h"

using namespace vornel;

TEST(DDSPBase, GrowKeepsAndZeroFills) {
  TSingleArray a;
  a.SetLength(1024);
  for (int i = 0; i < 1024; ++i) a[i] = float(i + 1);
  a.SetLength(4096);
  ASSERT_EQ(a.Length(), 4096);
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(a[i], float(i + 1));
  for (int i = 1024; i < 4096; ++i) ASSERT_EQ(a[i], 0.0f);
  a[2000] = 5.0f;
  a.SetLength(4096);  // same length: contents untouched
  EXPECT_EQ(a[2000], 5.0f);
  a.SetLength(10);
  EXPECT_EQ(a.Length(), 10);
  EXPECT_EQ(a[9], 10.0f);
  a.SetLength(0);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(DDSPBase, ChannelSetIsArrayOfChannelPointers) {
  TArrayOfSingleArray set;
  set.SetLength(3);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(set[c].Empty());
  for (int c = 0; c < 3; ++c) set[c].SetLength(16);
  // The raw view shares storage with the set: the write through raw[1] below must be visible in
  // set[1].
  float** raw = ChannelPointers(set);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(raw[c], set[c].Data());
  raw[1][5] = 7.0f;
  EXPECT_EQ(set[1][5], 7.0f);
  // Growing the set keeps the channels and their storage.
  float* keep = set[2].Data();
  set.SetLength(5);
  EXPECT_EQ(set[2].Data(), keep);
  EXPECT_TRUE(set[4].Empty());
}

TEST(DDSPBase, Alignment) {
  // Seven doubles take 56 bytes, no multiple of 32, so the alignment cannot come from the size.
  TDoubleArray d(7);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.Data()) % 32, 0u);
}

TEST(DDSPBase, ClampSingle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN gives the lower bound. With swapped bounds the lower one is tested first: 0 is below 1 and
  // gives 1, while 3 passes that test, exceeds -1 and gives -1.
  struct Case { float v, lo, hi, want; } cases[] = {
      {2.0f, -1.0f, 1.0f, 1.0f},  {-3.0f, -1.0f, 1.0f, -1.0f}, {0.5f, -1.0f, 1.0f, 0.5f},
      {nan, -1.0f, 1.0f, -1.0f},  {-5.0f, 1.0f, -1.0f, 1.0f},  {0.0f, 1.0f, -1.0f, 1.0f},
      {3.0f, 1.0f, -1.0f, -1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(ClampSingle(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
  EXPECT_EQ(AbsSingle(-2.5f), 2.5f);
  EXPECT_EQ(AbsSingle(2.5f), 2.5f);
}
