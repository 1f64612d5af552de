// The effect's audio through its record, as a host drives it, against a
// direct convolution with reference taps built in the test: the latency, the
// programs' filters, the cross-fade after a change, the bypass, a sample-rate
// change, and the double-precision path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "effect/VornelVST.h"
#include "tests/effect/VornelReference.h"

namespace vornel::test {
namespace {

constexpr long kStream = 12 * kM;  // 24576 samples

template <class T>
struct TStereo {
  std::vector<T> InL, InR, OutL, OutR;
  TStereo() {
    const std::vector<float> l = Noise(kStream, 1u), r = Noise(kStream, 2u);
    InL.assign(l.begin(), l.end());
    InR.assign(r.begin(), r.end());
  }
  long Delivered() const { return static_cast<long>(OutL.size()); }
  void Feed(THostedVornel& host, long samples, int hostBlock = 2048) {
    host.Run(InL, InR, OutL, OutR, samples, hostBlock);
  }
};

template <class T>
void ExpectFiltered(const TStereo<T>& s, const std::vector<double>& taps, long from, long to, double tolerance) {
  ExpectClose(s.OutL, from, to, tolerance, [&](long t) { return FilteredAt(taps, s.InL, t); }, "left");
  ExpectClose(s.OutR, from, to, tolerance, [&](long t) { return FilteredAt(taps, s.InR, t); }, "right");
}

// The block whose output starts at `first` fades linearly from the old
// filter's output to the new one's, from weight 1 : 0 to 1/2048 : 2047/2048.
template <class T>
void ExpectCrossFade(const TStereo<T>& s, const std::vector<double>& oldTaps, const std::vector<double>& newTaps,
                     long first, double tolerance) {
  auto fade = [&](const std::vector<T>& input) {
    return [&, in = &input](long t) {
      const double l = static_cast<double>(t - first);  // 0 .. 2047 within the handed-out half
      return (kM - l) / kM * FilteredAt(oldTaps, *in, t) + l / kM * FilteredAt(newTaps, *in, t);
    };
  };
  ExpectClose(s.OutL, first, first + kM, tolerance, fade(s.InL), "left cross-fade");
  ExpectClose(s.OutR, first, first + kM, tolerance, fade(s.InR), "right cross-fade");
}

constexpr double kSingle = 2e-6;  // single-precision transforms of unit-level noise: errors near 5e-7
constexpr double kDouble = 1e-13;  // errors near 4e-15

const std::vector<double>& AllPassTaps() {
  static const std::vector<double> taps = ReferenceTaps(0.0, 1024.0);
  return taps;
}
const std::vector<double>& TelephoneTaps() {
  static const std::vector<double> taps = ReferenceTaps(BinOf(300.0), BinOf(3400.0));
  return taps;
}

// ---------------------------------------------------------------- latency

class HostBlockTest : public ::testing::TestWithParam<int> {};

TEST_P(HostBlockTest, NoFilterIsSilenceThenTheInputDelayedBy3072) {
  THostedVornel host;
  TStereo<float> s;
  s.Feed(host, kStream, GetParam());
  for (long t = 0; t < kN; ++t) ASSERT_EQ(s.OutL[t], 0.0f) << t;
  ExpectClose(s.OutL, kN, kStream, 1e-5, [&](long t) { return s.InL[t - kLatency]; }, "left");
  ExpectClose(s.OutR, kN, kStream, 1e-5, [&](long t) { return s.InR[t - kLatency]; }, "right");
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, HostBlockTest, ::testing::Values(2048, 1000, 4219));

// ---------------------------------------------------------------- programs

TEST(ProcessTest, TelephoneIsTheReferenceFIR) {
  THostedVornel host;
  host.Dispatch(effSetProgram, 0, 1);
  TStereo<float> s;
  s.Feed(host, kStream);
  // The first block fades in from the all-pass the plug-in opened with.
  ExpectCrossFade(s, AllPassTaps(), TelephoneTaps(), kN, kSingle);
  ExpectFiltered(s, TelephoneTaps(), kN + kM, kStream, kSingle);
}

TEST(ProcessTest, TelephonePassesItsBandAndStopsOutsideIt) {
  struct {
    double Hz;
    double MinDb, MaxDb;
  } const probes[] = {{100.0, -300.0, -40.0}, {1000.0, -0.1, 0.1}, {2000.0, -0.1, 0.1}, {5000.0, -300.0, -40.0}};
  for (const auto& p : probes) {
    SCOPED_TRACE(std::to_string(p.Hz) + " Hz");
    THostedVornel fresh;
    fresh.Dispatch(effSetProgram, 0, 1);
    TStereo<float> s;
    for (long t = 0; t < kStream; ++t)
      s.InL[t] = s.InR[t] = static_cast<float>(std::sin(2.0 * std::numbers::pi * p.Hz * t / 44100.0));
    s.Feed(fresh, kStream);
    // Past the first two blocks and the filter's own length: the steady state.
    double power = 0.0;
    const long from = 4 * kM + kM, to = kStream;
    for (long t = from; t < to; ++t) power += static_cast<double>(s.OutL[t]) * s.OutL[t];
    const double gainDb = 10.0 * std::log10(power / (to - from) / 0.5);
    EXPECT_GE(gainDb, p.MinDb);
    EXPECT_LE(gainDb, p.MaxDb);
  }
}

// ---------------------------------------------------------------- changes

struct TChangeCase {
  const char* Name;
  bool Normalized;  // the host's setParameter path rather than a program switch
};

class ChangeTest : public ::testing::TestWithParam<TChangeCase> {};

TEST_P(ChangeTest, NextBlockCrossFadesAndTheOneAfterUsesTheNewFilter) {
  THostedVornel host;
  TStereo<float> s;
  s.Feed(host, 4 * kM);
  const long first = FirstOutputOfNextBlock(s.Delivered());
  std::vector<double> newTaps;
  if (GetParam().Normalized) {
    host.SetParameter(0, 0.3f);
    host.SetParameter(1, 0.7f);
    // The reference starts from the values the module stored, in Hz.
    const float low = host.Module->GetParameter(0), high = host.Module->GetParameter(1);
    newTaps = ReferenceTaps(low == 20.0f ? 0.0 : BinOf(low), BinOf(high));
  } else {
    host.Dispatch(effSetProgram, 0, 1);
    newTaps = TelephoneTaps();
  }
  s.Feed(host, kStream - s.Delivered());
  ExpectFiltered(s, AllPassTaps(), kN, first, kSingle);
  ExpectCrossFade(s, AllPassTaps(), newTaps, first, kSingle);
  ExpectFiltered(s, newTaps, first + kM, kStream, kSingle);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeTest,
                         ::testing::Values(TChangeCase{"ProgramSwitch", false}, TChangeCase{"HostParameters", true}),
                         [](const ::testing::TestParamInfo<TChangeCase>& info) { return std::string(info.param.Name); });

TEST(ProcessTest, SampleRateChangeRedesignsOnTheNewGrid) {
  THostedVornel host;
  TStereo<float> s;
  s.Feed(host, 4 * kM);
  const long first = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetSampleRate, 0, 0, 48000.0f);
  s.Feed(host, kStream - s.Delivered());
  // "No Filter" at 48000 Hz: 22050 Hz is bin 940.8, so the top of the band stops.
  const std::vector<double> taps = ReferenceTaps(0.0, BinOf(22050.0, 48000.0));
  ExpectCrossFade(s, AllPassTaps(), taps, first, kSingle);
  ExpectFiltered(s, taps, first + kM, kStream, kSingle);
}

// A change at any point of the stream, reached through host calls of random
// lengths (0 and 1 among them): the first block that fills after the change
// fades from the old filter to the new one, everything handed out before it
// is the old filter's, everything after the new one's.
struct TChangePointCase {
  long Point;  // input samples delivered when the change comes
  bool Double;
};

// Where the fading block's output starts: blocks fill at 4096, 6144, ...
// and hand out from the moment they fill; a block that filled in the call
// that reached the change point ran before it.
long FadeStartAfter(long point) { return point < kN ? kN : kN + kM * ((point - kN) / kM + 1); }

class ChangePointTest : public ::testing::TestWithParam<TChangePointCase> {};

template <class T>
void RunChangePoint(long point, const std::vector<double>& oldTaps, const std::vector<double>& newTaps,
                    double tolerance) {
  THostedVornel host;
  TStereo<T> s;
  const long fade = FadeStartAfter(point);
  const long total = fade + 2 * kM;
  s.OutL.assign(total, T(7));
  s.OutR.assign(total, T(7));
  std::mt19937 random(static_cast<unsigned>(point) * 2654435761u + (std::is_same_v<T, double> ? 1u : 0u));
  std::uniform_int_distribution<int> length(0, 3000);
  long pos = 0;
  auto call = [&](long n) {
    T* in[2] = {s.InL.data() + pos, s.InR.data() + pos};
    T* out[2] = {s.OutL.data() + pos, s.OutR.data() + pos};
    if constexpr (std::is_same_v<T, float>)
      host.Effect->processReplacing(host.Effect, in, out, static_cast<std::int32_t>(n));
    else
      host.Effect->processDoubleReplacing(host.Effect, in, out, static_cast<std::int32_t>(n));
    pos += n;
  };
  // Up to the change point, then the change, then on to the end; each stretch
  // opens with calls of 0 and 1 samples.
  auto feedTo = [&](long end) {
    for (long n : {0L, 1L})
      if (pos + n <= end) call(n);
    while (pos < end) call(std::min<long>(length(random), end - pos));
  };
  feedTo(point);
  host.Dispatch(effSetProgram, 0, 1);
  feedTo(total);
  ASSERT_EQ(pos, total);

  for (long t = 0; t < std::min<long>(kN, total); ++t) ASSERT_EQ(s.OutL[t], T(0)) << t;
  ExpectFiltered(s, oldTaps, kN, fade, tolerance);
  ExpectCrossFade(s, oldTaps, newTaps, fade, tolerance);
  ExpectFiltered(s, newTaps, fade + kM, total, tolerance);
}

TEST_P(ChangePointTest, OnlyTheNextBlockFadesWhateverTheCallLengths) {
  const TChangePointCase& c = GetParam();
  if (c.Double)
    RunChangePoint<double>(c.Point, ReferenceTaps(0.0, 1024.0, true), ReferenceTaps(BinOf(300.0), BinOf(3400.0), true),
                           kDouble);
  else
    RunChangePoint<float>(c.Point, AllPassTaps(), TelephoneTaps(), kSingle);
}

std::vector<TChangePointCase> ChangePoints() {
  std::vector<TChangePointCase> cases;
  for (const bool precision : {false, true})
    for (const long point : {0L, 1L, 2047L, 4095L, 4096L, 4097L, 6143L, 6144L, 6145L, 9001L})
      cases.push_back({point, precision});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, ChangePointTest, ::testing::ValuesIn(ChangePoints()),
                         [](const ::testing::TestParamInfo<TChangePointCase>& info) {
                           return std::string(info.param.Double ? "Double" : "Single") + "At" +
                                  std::to_string(info.param.Point);
                         });

// ---------------------------------------------------------------- bypass

TEST(ProcessTest, BypassDelaysBitExactlyAndResumesWithoutAFade) {
  THostedVornel host;
  host.Dispatch(effSetProgram, 0, 1);
  TStereo<float> s;
  s.Feed(host, 4 * kM);
  const long bypassFrom = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetBypass, 0, 1);
  s.Feed(host, 4 * kM);
  const long filterFrom = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetBypass, 0, 0);
  s.Feed(host, kStream - s.Delivered());

  for (long t = bypassFrom; t < filterFrom; ++t) {
    ASSERT_EQ(s.OutL[t], s.InL[t - kLatency]) << t;
    ASSERT_EQ(s.OutR[t], s.InR[t - kLatency]) << t;
  }
  // Nothing changed meanwhile: the Telephone filter goes on directly.
  ExpectFiltered(s, TelephoneTaps(), filterFrom, kStream, kSingle);
}

// A change made before the bypass was switched on was never designed; it is
// designed once filtering resumes, however many bypass blocks lay between.
class BypassedChangeTest : public ::testing::TestWithParam<int> {};

TEST_P(BypassedChangeTest, ChangePendingAcrossBypassIsStillDesigned) {
  THostedVornel host;
  TStereo<float> s;
  s.Feed(host, 4 * kM);
  host.Dispatch(effSetProgram, 0, 1);
  host.Dispatch(effSetBypass, 0, 1);
  s.Feed(host, GetParam() * kM);
  const long first = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetBypass, 0, 0);
  s.Feed(host, kStream - s.Delivered());
  ExpectCrossFade(s, AllPassTaps(), TelephoneTaps(), first, kSingle);
  ExpectFiltered(s, TelephoneTaps(), first + kM, kStream, kSingle);
}

INSTANTIATE_TEST_SUITE_P(BypassBlocks, BypassedChangeTest, ::testing::Values(0, 2));

TEST(ProcessTest, ChangeDuringBypassResumesFiltering) {
  THostedVornel host;
  TStereo<float> s;
  host.Dispatch(effSetBypass, 0, 1);
  s.Feed(host, 4 * kM);
  const long first = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetProgram, 0, 1);
  s.Feed(host, kStream - s.Delivered());
  ExpectCrossFade(s, AllPassTaps(), TelephoneTaps(), first, kSingle);
  ExpectFiltered(s, TelephoneTaps(), first + kM, kStream, kSingle);
}

// ---------------------------------------------------------------- double precision

TEST(ProcessDoubleTest, DoublePathMatchesTheReferenceInDoublePrecision) {
  THostedVornel host;
  TStereo<double> s;
  s.Feed(host, 4 * kM);
  const long first = FirstOutputOfNextBlock(s.Delivered());
  host.Dispatch(effSetProgram, 0, 1);
  s.Feed(host, kStream - s.Delivered());
  // The double-precision window peaks a sample early, so even the all-pass
  // tap is 0.9999978 rather than 1.
  const std::vector<double> allPass = ReferenceTaps(0.0, 1024.0, true);
  const std::vector<double> telephone = ReferenceTaps(BinOf(300.0), BinOf(3400.0), true);
  for (long t = 0; t < kN; ++t) ASSERT_EQ(s.OutL[t], 0.0) << t;
  ExpectFiltered(s, allPass, kN, first, kDouble);
  ExpectCrossFade(s, allPass, telephone, first, kDouble);
  ExpectFiltered(s, telephone, first + kM, kStream, kDouble);
}

// A single-precision block after a change redesigns only its own filter;
// the double path designs its own when it next runs.
TEST(ProcessDoubleTest, DoubleFilterIsRedesignedByItsOwnNextBlock) {
  THostedVornel host;
  TStereo<float> single;
  single.Feed(host, 2 * kM);
  host.Dispatch(effSetProgram, 0, 1);
  single.Feed(host, 2 * kM);  // a filter-change block, then a Telephone block
  EXPECT_EQ(host.Module->SingleHandlerSet(), TVornelHandlerSet::Normal);
  EXPECT_EQ(host.Module->DoubleHandlerSet(), TVornelHandlerSet::FilterChange);

  TStereo<double> twin;  // the same input, carried on in double precision
  twin.OutL.resize(single.Delivered());
  twin.OutR.resize(single.Delivered());
  const long first = FirstOutputOfNextBlock(twin.Delivered());
  twin.Feed(host, kStream - twin.Delivered());
  const std::vector<double> allPass = ReferenceTaps(0.0, 1024.0, true);
  const std::vector<double> telephone = ReferenceTaps(BinOf(300.0), BinOf(3400.0), true);
  ExpectCrossFade(twin, allPass, telephone, first, kDouble);
  ExpectFiltered(twin, telephone, first + kM, kStream, kDouble);
  EXPECT_EQ(host.Module->DoubleHandlerSet(), TVornelHandlerSet::Normal);
}

TEST(ProcessDoubleTest, DoublePathBypassIsBitExact) {
  THostedVornel host;
  host.Dispatch(effSetBypass, 0, 1);
  TStereo<double> s;
  s.Feed(host, kStream);
  for (long t = 0; t < kN; ++t) ASSERT_EQ(s.OutL[t], 0.0) << t;
  for (long t = kN; t < kStream; ++t) ASSERT_EQ(s.OutL[t], s.InL[t - kLatency]) << t;
}

}  // namespace
}  // namespace vornel::test
