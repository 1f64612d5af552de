// Parameter changes from one thread while another processes, as the editor
// and the player do: no crash, no NaN, and the filter the effect ends up with
// is the one the last values describe. Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "effect/VornelVST.h"
#include "tests/effect/VornelReference.h"

namespace vornel::test {
namespace {

TEST(StressTest, ConcurrentChangesNeverCorruptTheFilterAndTheLastOneWins) {
  THostedVornel host;
  std::vector<float> inL, inR, outL, outR;
  std::uint32_t seed = 12345u;
  auto feed = [&](int hops) {
    for (int h = 0; h < hops; ++h) {
      const std::vector<float> l = Noise(kM, seed++), r = Noise(kM, seed++);
      inL.insert(inL.end(), l.begin(), l.end());
      inR.insert(inR.end(), r.begin(), r.end());
      host.Run(inL, inR, outL, outR, kM);
    }
  };

  constexpr int kBlocks = 160;
  std::atomic<int> processed{0};
  std::thread editor([&] {
    std::uint32_t s = 777u;
    auto next = [&s] {
      s = s * 1664525u + 1013904223u;
      return static_cast<float>((s >> 8) / 16777216.0);
    };
    // Keep changing until the player has been through enough blocks.
    while (processed.load() < kBlocks) {
      host.SetParameter(0, next());
      host.SetParameter(1, next());
    }
  });

  bool finite = true;
  float largest = 0.0f;
  for (int b = 0; b < kBlocks; ++b) {
    const long from = static_cast<long>(outL.size());
    feed(1);
    for (long t = from; t < static_cast<long>(outL.size()); ++t) {
      finite = finite && std::isfinite(outL[t]) && std::isfinite(outR[t]);
      largest = std::max({largest, std::fabs(outL[t]), std::fabs(outR[t])});
    }
    processed.fetch_add(1);
  }
  editor.join();
  EXPECT_TRUE(finite);
  EXPECT_LT(largest, 20.0f) << "a band filter of unit-level noise stays near unit level";

  // The last values, as stored in Hz; the block after the next one uses
  // their filter alone.
  const float low = host.Module->GetParameter(0), high = host.Module->GetParameter(1);
  const std::vector<double> taps = ReferenceTaps(low == 20.0f ? 0.0 : BinOf(low), BinOf(high));
  const long first = FirstOutputOfNextBlock(static_cast<long>(inL.size())) + kM;
  feed(3);
  double worst = 0.0;
  for (long t = first; t < first + kM; ++t) {
    worst = std::max(worst, std::fabs(outL[t] - FilteredAt(taps, inL, t)));
    worst = std::max(worst, std::fabs(outR[t] - FilteredAt(taps, inR, t)));
  }
  EXPECT_LE(worst, 2e-6) << "Low " << low << " Hz, High " << high << " Hz";
  EXPECT_EQ(host.Module->SingleHandlerSet(), TVornelHandlerSet::Normal);
}

}  // namespace
}  // namespace vornel::test
