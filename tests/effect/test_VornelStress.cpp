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

// A hosted effect fed one hop of noise per call, with an editor thread that
// keeps setting both parameters until the player has been through Blocks.
struct TStressRun {
  THostedVornel Host;
  std::vector<float> InL, InR, OutL, OutR;
  std::uint32_t Seed;
  float Rate = 0.0f;  // announced before every call when not 0, as the bridge does
  std::atomic<int> Processed{0};

  explicit TStressRun(std::uint32_t seed) : Seed(seed) {}

  void Feed(int hops) {
    for (int h = 0; h < hops; ++h) {
      const std::vector<float> l = Noise(kM, Seed++), r = Noise(kM, Seed++);
      InL.insert(InL.end(), l.begin(), l.end());
      InR.insert(InR.end(), r.begin(), r.end());
      if (Rate != 0.0f) Host.Dispatch(effSetBlockSizeAndSampleRate, 0, kM, Rate);
      Host.Run(InL, InR, OutL, OutR, kM);
    }
  }

  std::thread Editor(int blocks, std::uint32_t seed) {
    return std::thread([this, blocks, seed] {
      std::uint32_t s = seed;
      auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>((s >> 8) / 16777216.0);
      };
      // Keep changing until the player has been through enough blocks.
      while (Processed.load() < blocks) {
        Host.SetParameter(0, next());
        Host.SetParameter(1, next());
      }
    });
  }

  // The last values, as stored in Hz; the block after the next one uses
  // their filter alone. Answers the worst deviation over that block's hop.
  double DeviationFromTheLastValues(double rate) {
    const float low = Host.Module->GetParameter(0), high = Host.Module->GetParameter(1);
    const std::vector<double> taps = ReferenceTaps(low == 20.0f ? 0.0 : BinOf(low, rate), BinOf(high, rate));
    const long first = FirstOutputOfNextBlock(static_cast<long>(InL.size())) + kM;
    Feed(3);
    double worst = 0.0;
    for (long t = first; t < first + kM; ++t) {
      worst = std::max(worst, std::fabs(OutL[t] - FilteredAt(taps, InL, t)));
      worst = std::max(worst, std::fabs(OutR[t] - FilteredAt(taps, InR, t)));
    }
    return worst;
  }
};

TEST(StressTest, ConcurrentChangesNeverCorruptTheFilterAndTheLastOneWins) {
  TStressRun run(12345u);
  constexpr int kBlocks = 160;
  std::thread editor = run.Editor(kBlocks, 777u);

  bool finite = true;
  float largest = 0.0f;
  for (int b = 0; b < kBlocks; ++b) {
    const long from = static_cast<long>(run.OutL.size());
    run.Feed(1);
    for (long t = from; t < static_cast<long>(run.OutL.size()); ++t) {
      finite = finite && std::isfinite(run.OutL[t]) && std::isfinite(run.OutR[t]);
      largest = std::max({largest, std::fabs(run.OutL[t]), std::fabs(run.OutR[t])});
    }
    run.Processed.fetch_add(1);
  }
  editor.join();
  EXPECT_TRUE(finite);
  EXPECT_LT(largest, 20.0f) << "a band filter of unit-level noise stays near unit level";

  EXPECT_LE(run.DeviationFromTheLastValues(44100.0), 2e-6)
      << "Low " << run.Host.Module->GetParameter(0) << " Hz, High " << run.Host.Module->GetParameter(1) << " Hz";
  EXPECT_EQ(run.Host.Module->SingleHandlerSet(), TVornelHandlerSet::Normal);
}

// The playback thread announces a new sample rate before every other block
// while the window thread keeps changing the parameters: both threads swap
// the handler sets, the swaps never overlap (test builds check it), and the
// last values on the last rate give the filter.
TEST(StressTest, RateChangesOnThePlaybackThreadMeetParameterChanges) {
  TStressRun run(54321u);
  constexpr int kBlocks = 120;
  std::thread editor = run.Editor(kBlocks, 4242u);

  bool finite = true;
  for (int b = 0; b < kBlocks; ++b) {
    run.Rate = b % 2 ? 48000.0f : 44100.0f;
    const long from = static_cast<long>(run.OutL.size());
    run.Feed(1);
    for (long t = from; t < static_cast<long>(run.OutL.size()); ++t)
      finite = finite && std::isfinite(run.OutL[t]) && std::isfinite(run.OutR[t]);
    run.Processed.fetch_add(1);
  }
  editor.join();
  EXPECT_TRUE(finite);

  run.Rate = 48000.0f;  // the last block's rate
  EXPECT_LE(run.DeviationFromTheLastValues(48000.0), 2e-6)
      << "Low " << run.Host.Module->GetParameter(0) << " Hz, High " << run.Host.Module->GetParameter(1) << " Hz";
  EXPECT_EQ(run.Host.Module->SingleHandlerSet(), TVornelHandlerSet::Normal);
}

}  // namespace
}  // namespace vornel::test
