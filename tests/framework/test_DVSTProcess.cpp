// The audio path: handler selection by mode and event writers, the block-save
// routine in both precisions, block geometry, the outgoing-event flush, handler
// swaps from another thread and the absence of allocation while processing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/DVSTModule.h"
#include "tests/support/RealTimeProbe.h"

namespace {

using namespace vornel;

// Shaped like the band-pass effect: block mode listed before the events,
// N 4096, O 2048, a requested delay of 3072.
constexpr char kBlockModuleSettings[] = R"(
object BlockModule: TBlockModule
  ProcessingMode = pmBlockSave
  BlockModeSize = 4096
  BlockModeOverlap = 2048
  InitialDelay = 3072
  OnProcess = CopyBlock
  OnProcessReplacing = CopyBlock
  OnProcessDoubleReplacing = CopyBlockDouble
end
)";

// Its events copy input to output and record the first and last input sample
// of every block they see.
class TBlockModule : public TVSTModule {
 public:
  explicit TBlockModule(TComponent* owner) : TVSTModule(owner) {}

  struct TBlockSeen {
    double First, Last;
    std::int32_t Frames;
    bool Double;
  };
  std::vector<TBlockSeen> Blocks;

  void CopyBlock(float** in, float** out, std::int32_t frames) {
    Blocks.push_back({in[0][0], in[0][frames - 1], frames, false});
    const int n = std::min(numInputs(), numOutputs());
    for (int c = 0; c < n; ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = in[c][i];
  }
  void CopyBlockDouble(double** in, double** out, std::int32_t frames) {
    Blocks.push_back({in[0][0], in[0][frames - 1], frames, true});
    const int n = std::min(numInputs(), numOutputs());
    for (int c = 0; c < n; ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = in[c][i];
  }
  // pmNormal: output = 2 * input, to tell the event from a copy.
  void Double(float** in, float** out, std::int32_t frames) {
    for (int c = 0; c < numOutputs(); ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = 2.0f * in[c][i];
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    using T = TBlockModule;
    static const TClassInfo info = TClassInfo("TBlockModule", &TVSTModule::StaticClassInfo())
                                       .SetResource(kBlockModuleSettings)
                                       .Handler<&T::CopyBlock>("CopyBlock")
                                       .Handler<&T::CopyBlockDouble>("CopyBlockDouble");
    return info;
  }
};

// The host side of the flush: counts the event lists it is sent. Called by
// the module on the test's thread, inside a process call; catches nothing
// because it raises nothing.
int gEventListsSent = 0;
std::int32_t gEventsInLastList = -1;
TVstIntPtr VORNEL_CDECL CountingHost(PVstEffect, std::int32_t opcode, std::int32_t, TVstIntPtr, void* ptr,
                                     float) noexcept {
  if (opcode == audioMasterProcessEvents && ptr) {
    ++gEventListsSent;
    gEventsInLastList = static_cast<PVstEvents>(ptr)->numEvents;
    return 1;
  }
  return 0;
}

struct ModuleHolder {
  TBlockModule* m = TVSTModule::Create<TBlockModule>(nullptr);
  ~ModuleHolder() { Free(m); }
  TBlockModule* operator->() const { return m; }
};

// Host-side channel buffers.
template <class T>
struct Channels {
  std::vector<std::vector<T>> data;
  std::vector<T*> ptrs;
  Channels(int channels, int frames, T fill = T(0)) : data(channels, std::vector<T>(frames, fill)) {
    for (auto& d : data) ptrs.push_back(d.data());
  }
  T** get() { return ptrs.data(); }
};

// The test signal: exact in 32 bits for every index used here; channel 1 negated.
double Ramp(long t, int c) { return (c == 0 ? 1.0 : -1.0) * static_cast<double>(t + 1); }

constexpr int N = 4096, O = 2048, Hop = N - O;

// The independent model of block mode with a copying event, fresh module
// (P = 0): nothing comes out before the first block is full; after that each
// sample returns N - O samples late.
double ExpectedOut(long t, int c) { return t < N ? 0.0 : Ramp(t - Hop, c); }
long ExpectedEvents(long total) { return total < N ? 0 : 1 + (total - N) / Hop; }
long ExpectedPosition(long total) { return total < N ? total : O + (total - N) % Hop; }

std::vector<int> RandomLengths(unsigned seed, int count, int maxLength) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> len(0, maxLength);
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(len(gen));
  return v;
}

struct LengthCase {
  const char* name;
  std::vector<int> lengths;
};

std::vector<LengthCase> LengthCases() {
  return {
      {"zero", {0}},
      {"one", {1}},
      {"thousand", {1000}},
      {"half_block", {2048}},
      {"one_block", {4096}},
      {"ten_thousand", {10000}},
      {"block_then_hop", {4096, 2048}},
      {"block_then_thousand", {4096, 1000}},       // P 2048 -> 3048, no event
      {"block_then_ten_thousand", {4096, 10000}},  // four more events, P 3856
      {"zeros_between", {0, 4095, 0, 1, 0, 2047, 1, 0}},
      {"single_samples", std::vector<int>(5000, 1)},
      {"random_small", RandomLengths(1, 300, 97)},
      {"random_large", RandomLengths(2, 40, 9000)},
  };
}

enum class Path { Single, SingleSameArrays, Double, DoubleSameArrays, Alternating };

// Feeds the ramp in the given call lengths and checks every output sample,
// the event count, each block's contents and the final position.
void RunRamp(const std::vector<int>& lengths, Path path) {
  ModuleHolder m;
  long t = 0;
  int call = 0;
  for (int S : lengths) {
    const bool useDouble = path == Path::Double || path == Path::DoubleSameArrays ||
                           (path == Path::Alternating && call % 2 == 1);
    const bool same = path == Path::SingleSameArrays || path == Path::DoubleSameArrays;
    ++call;
    if (useDouble) {
      Channels<double> in(2, S), out(2, S, 777.0);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < S; ++i) in.data[c][i] = Ramp(t + i, c);
      m->ProcessDoubleReplacing(in.get(), same ? in.get() : out.get(), S);
      Channels<double>& got = same ? in : out;
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < S; ++i) ASSERT_EQ(got.data[c][i], ExpectedOut(t + i, c)) << "t=" << t + i << " c=" << c;
    } else {
      Channels<float> in(2, S), out(2, S, 777.0f);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < S; ++i) in.data[c][i] = static_cast<float>(Ramp(t + i, c));
      m->ProcessReplacing(in.get(), same ? in.get() : out.get(), S);
      Channels<float>& got = same ? in : out;
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < S; ++i) ASSERT_EQ(got.data[c][i], ExpectedOut(t + i, c)) << "t=" << t + i << " c=" << c;
    }
    t += S;
  }
  ASSERT_EQ(static_cast<long>(m->Blocks.size()), ExpectedEvents(t));
  for (std::size_t k = 0; k < m->Blocks.size(); ++k) {
    // Block k holds samples k*Hop .. k*Hop + N - 1.
    EXPECT_EQ(m->Blocks[k].Frames, N);
    EXPECT_EQ(m->Blocks[k].First, Ramp(static_cast<long>(k) * Hop, 0)) << "block " << k;
    EXPECT_EQ(m->Blocks[k].Last, Ramp(static_cast<long>(k) * Hop + N - 1, 0)) << "block " << k;
  }
  EXPECT_EQ(m->BlockPosition, ExpectedPosition(t));
}

class BlockSaveLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(BlockSaveLengths, SeparateArrays) { RunRamp(GetParam().lengths, Path::Single); }
TEST_P(BlockSaveLengths, SameArraysForInputAndOutput) { RunRamp(GetParam().lengths, Path::SingleSameArrays); }
TEST_P(BlockSaveLengths, DoublePath) { RunRamp(GetParam().lengths, Path::Double); }
TEST_P(BlockSaveLengths, DoublePathSameArrays) { RunRamp(GetParam().lengths, Path::DoubleSameArrays); }
// A host mixing precisions on one instance: one unbroken stream.
TEST_P(BlockSaveLengths, AlternatingPrecisions) { RunRamp(GetParam().lengths, Path::Alternating); }

INSTANTIATE_TEST_SUITE_P(Calls, BlockSaveLengths, ::testing::ValuesIn(LengthCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockSave, SettingsOrderInstallsTheBlockRoutines) {
  ModuleHolder m;
  using M = TCustomVSTModule;
  M* base = m.m;  // the routines are bound as the base class's
  EXPECT_EQ(m->ProcessHandler, TProcessAudioEvent::Bind<&M::ProcessBlockSave>(base));
  EXPECT_EQ(m->ProcessReplacingHandler, TProcessAudioEvent::Bind<&M::ProcessReplacingBlockSave>(base));
  EXPECT_EQ(m->ProcessDoubleReplacingHandler, TProcessDoubleEvent::Bind<&M::ProcessDoubleReplacingBlockSave>(base));
  EXPECT_EQ(m->BlockPosition, 0);
  EXPECT_EQ(m->InitialDelay(), 3072);
  ASSERT_EQ(m->BlockInBuffers.Length(), 2);
  EXPECT_EQ(m->BlockInBuffers[1].Length(), N);
  ASSERT_EQ(m->BlockOutBuffersDouble.Length(), 2);
  EXPECT_EQ(m->BlockOutBuffersDouble[1].Length(), N);
}

// The double path keeps 64 bits: values no float can hold come back exactly.
TEST(BlockSave, DoublePathCarriesFullPrecision) {
  ModuleHolder m;
  const int S = 3 * N;
  Channels<double> in(2, S), out(2, S);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < S; ++i) in.data[c][i] = 1.0 + 1e-12 * (i + 1) + c;
  m->ProcessDoubleReplacing(in.get(), out.get(), S);
  for (int c = 0; c < 2; ++c)
    for (int i = N; i < S; ++i) ASSERT_EQ(out.data[c][i], in.data[c][i - Hop]) << i;
}

// The same signal through both precisions, in the same irregular calls.
TEST(BlockSave, DoublePathMatchesSinglePath) {
  ModuleHolder single, dbl;
  const std::vector<int> lengths = RandomLengths(7, 60, 3000);
  long t = 0;
  for (int S : lengths) {
    Channels<float> fi(2, S), fo(2, S);
    Channels<double> di(2, S), doo(2, S);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < S; ++i) {
        const double x = std::sin(0.013 * (t + i) + c) * 0.8;
        fi.data[c][i] = static_cast<float>(x);
        di.data[c][i] = x;
      }
    single->ProcessReplacing(fi.get(), fo.get(), S);
    dbl->ProcessDoubleReplacing(di.get(), doo.get(), S);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < S; ++i) ASSERT_NEAR(fo.data[c][i], doo.data[c][i], 1e-7) << t + i;
    t += S;
  }
  EXPECT_EQ(single->Blocks.size(), dbl->Blocks.size());
  EXPECT_EQ(single->BlockPosition, dbl->BlockPosition);
}

// The accumulating path adds the block output to what the outputs held.
TEST(BlockSave, AccumulatingPathAddsTheDelayedBlocks) {
  ModuleHolder m;
  const int S = N + Hop;
  Channels<float> in(2, S), out(2, S, 0.5f);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < S; ++i) in.data[c][i] = static_cast<float>(Ramp(i, c));
  m->Process(in.get(), out.get(), S);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < S; ++i) ASSERT_EQ(out.data[c][i], 0.5f + static_cast<float>(ExpectedOut(i, c))) << i;
  EXPECT_EQ(m->Blocks.size(), 2u);
}

// A swap in block mode keeps the routine, the position and the kept overlap;
// the next block goes to the new event.
TEST(BlockSave, SwappingTheEventKeepsTheStream) {
  ModuleHolder m;
  Channels<float> in(2, N), out(2, N);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < N; ++i) in.data[c][i] = static_cast<float>(Ramp(i, c));
  m->ProcessReplacing(in.get(), out.get(), N);
  m->SetOnProcessReplacing(TProcessAudioEvent::Bind<&TBlockModule::Double>(m.m));
  EXPECT_EQ(m->ProcessReplacingHandler,
            TProcessAudioEvent::Bind<&TCustomVSTModule::ProcessReplacingBlockSave>(static_cast<TCustomVSTModule*>(m.m)));
  EXPECT_EQ(m->BlockPosition, O);
  Channels<float> in2(2, 2 * Hop), out2(2, 2 * Hop);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 2 * Hop; ++i) in2.data[c][i] = static_cast<float>(Ramp(N + i, c));
  m->ProcessReplacing(in2.get(), out2.get(), 2 * Hop);
  for (int c = 0; c < 2; ++c) {
    // First hop: the old event's block; second: the new event's (doubled) block.
    for (int i = 0; i < Hop; ++i) ASSERT_EQ(out2.data[c][i], Ramp(N + i - Hop, c));
    for (int i = Hop; i < 2 * Hop; ++i) ASSERT_EQ(out2.data[c][i], 2 * Ramp(N + i - Hop, c));
  }
  EXPECT_EQ(m->Blocks.size(), 1u);  // the second block went to Double, which records nothing
}

// ---------------------------------------------------------------- modes

struct ModeCase {
  const char* name;
  TProcessingMode mode;
  bool eventAssigned;
  // Expected output channel c at sample i for input x = i + 1 (channel-negated)
  // and previous output 9: 'e' the event (2x), 'c' copy below the smaller
  // count, 'z' zero, 'k' kept.
  const char* perChannel;  // 3 output channels
};

class Modes : public ::testing::TestWithParam<ModeCase> {};

float ExpectedModeOut(char kind, float x) {
  switch (kind) {
    case 'e': return 2 * x;
    case 'c': return x;
    case 'z': return 0;
    default: return 9;
  }
}

TEST_P(Modes, ReplacingAccumulatingAndDouble) {
  const ModeCase& mc = GetParam();
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  TBlockModule events(nullptr);  // only its handlers, bound to the 2-in 3-out module below
  m->SetNumInputs(2);
  m->SetNumOutputs(3);
  events.SetNumInputs(2);
  events.SetNumOutputs(3);
  m->SetProcessingMode(mc.mode);
  if (mc.eventAssigned) {
    m->SetOnProcess(TProcessAudioEvent::Bind<&TBlockModule::Double>(&events));
    m->SetOnProcessReplacing(TProcessAudioEvent::Bind<&TBlockModule::Double>(&events));
  }
  const int S = 100;
  auto x = [](int c, int i) { return static_cast<float>(c == 1 ? -(i + 1) : (i + 1)); };
  Channels<float> in(3, S), rep(3, S, 9.0f), acc(3, S, 9.0f);
  Channels<double> din(3, S), drep(3, S, 9.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < S; ++i) in.data[c][i] = x(c, i), din.data[c][i] = x(c, i);
  m->ProcessReplacing(in.get(), rep.get(), S);
  m->Process(in.get(), acc.get(), S);
  m->ProcessDoubleReplacing(din.get(), drep.get(), S);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < S; ++i) {
      const char kind = mc.perChannel[c];
      ASSERT_EQ(rep.data[c][i], ExpectedModeOut(kind, x(c, i))) << "replacing c=" << c;
      // Accumulating: kept channels receive 0 added; others add to 9.
      const float added = kind == 'k' ? 0.0f : ExpectedModeOut(kind, x(c, i));
      ASSERT_EQ(acc.data[c][i], 9.0f + added) << "accumulating c=" << c;
      if (mc.mode == pmCopy || mc.mode == pmMute)  // the double path follows copy and mute too
        ASSERT_EQ(drep.data[c][i], ExpectedModeOut(kind, x(c, i))) << "double c=" << c;
      else
        ASSERT_EQ(drep.data[c][i], 9.0) << "double (no double event) c=" << c;
    }
  Free(m);
}

INSTANTIATE_TEST_SUITE_P(
    All, Modes,
    ::testing::Values(ModeCase{"normal_with_event", pmNormal, true, "eee"},
                      ModeCase{"normal_without_event", pmNormal, false, "kkk"},
                      ModeCase{"copy", pmCopy, true, "cck"}, ModeCase{"copy_without_event", pmCopy, false, "cck"},
                      ModeCase{"mute", pmMute, true, "zzz"},
                      ModeCase{"blocksave_without_event", pmBlockSave, false, "kkk"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving block mode and releasing the buffers must not leave a block
// routine behind on any path.
TEST(Modes, LeavingBlockModeUninstallsEveryBlockRoutine) {
  ModuleHolder m;
  m->SetProcessingMode(pmNormal);
  m->PrepareBlockBuffers();  // outside block mode: released
  EXPECT_EQ(m->BlockInBuffers.Length(), 0);
  EXPECT_EQ(m->BlockOutBuffersDouble.Length(), 0);
  Channels<double> in(2, 10, 1.0), out(2, 10, 5.0);
  m->ProcessDoubleReplacing(in.get(), out.get(), 10);  // the plain double event: a copy
  EXPECT_EQ(out.data[1][9], 1.0);
  EXPECT_EQ(m->ProcessDoubleReplacingHandler,
            TProcessDoubleEvent::Bind<&TBlockModule::CopyBlockDouble>(m.m));
}

// ---------------------------------------------------------------- geometry

struct GeometryCase {
  const char* name;
  bool size;  // SetBlockModeSize, else SetBlockModeOverlap
  std::int32_t value;
  bool throws;
  std::int32_t N, O, P, delay;  // afterwards, starting from N 4096, O 2048, P 3000, delay 3072
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, Writers) {
  const GeometryCase& g = GetParam();
  ModuleHolder m;
  m->BlockPosition = 3000;
  if (g.throws) {
    EXPECT_THROW(g.size ? m->SetBlockModeSize(g.value) : m->SetBlockModeOverlap(g.value), EInvalidOperation);
  } else {
    g.size ? m->SetBlockModeSize(g.value) : m->SetBlockModeOverlap(g.value);
  }
  EXPECT_EQ(m->BlockModeSize, g.N);
  EXPECT_EQ(m->BlockModeOverlap, g.O);
  EXPECT_EQ(m->BlockPosition, g.P);
  EXPECT_EQ(m->InitialDelay(), g.delay);
  ASSERT_EQ(m->BlockInBuffers.Length(), 2);
  EXPECT_EQ(m->BlockInBuffers[0].Length(), g.N);
  EXPECT_EQ(m->BlockOutBuffersDouble[0].Length(), g.N);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Geometry,
    ::testing::Values(
        GeometryCase{"size_8192", true, 8192, false, 8192, 2048, 2048, 6144},
        GeometryCase{"size_zero_keeps_n_resets_p", true, 0, false, 4096, 2048, 2048, 3072},
        GeometryCase{"size_negative_keeps_n_resets_p", true, -5, false, 4096, 2048, 2048, 3072},
        GeometryCase{"size_equal_to_overlap", true, 2048, true, 4096, 2048, 3000, 3072},
        GeometryCase{"size_below_overlap", true, 1000, true, 4096, 2048, 3000, 3072},
        GeometryCase{"overlap_whole_block_ignored", false, 4096, false, 4096, 2048, 3000, 3072},
        GeometryCase{"overlap_zero_raises_delay", false, 0, false, 4096, 0, 3000, 4096},
        GeometryCase{"overlap_1024_keeps_delay", false, 1024, false, 4096, 1024, 3000, 3072},
        GeometryCase{"overlap_negative", false, -1, true, 4096, 2048, 3000, 3072}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields written around the writers: the routine neither loops nor indexes
// outside its buffers; it leaves the outputs as passed.
struct BrokenState {
  const char* name;
  std::int32_t N, O, P;
};
class BrokenGeometry : public ::testing::TestWithParam<BrokenState> {};

TEST_P(BrokenGeometry, RoutineRefusesToRun) {
  ModuleHolder m;
  m->BlockModeSize = GetParam().N;
  m->BlockModeOverlap = GetParam().O;
  m->BlockPosition = GetParam().P;
  Channels<float> in(2, 9000, 1.0f), out(2, 9000, 3.0f);
  Channels<double> din(2, 9000, 1.0), dout(2, 9000, 3.0);
  m->ProcessReplacing(in.get(), out.get(), 9000);
  m->ProcessDoubleReplacing(din.get(), dout.get(), 9000);
  EXPECT_EQ(out.data[1][8999], 3.0f);
  EXPECT_EQ(dout.data[0][0], 3.0);
  EXPECT_TRUE(m->Blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenGeometry,
                         ::testing::Values(BrokenState{"overlap_at_size", 4096, 4096, 0},
                                           BrokenState{"overlap_negative", 4096, -1, 0},
                                           BrokenState{"size_zero", 0, 0, 0},
                                           BrokenState{"size_not_allocated", 8192, 0, 0},
                                           BrokenState{"position_at_size", 4096, 2048, 4096},
                                           BrokenState{"position_negative", 4096, 2048, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockBuffers, FollowTheChannelCounts) {
  ModuleHolder m;
  m->SetNumInputs(3);
  m->SetNumOutputs(1);
  EXPECT_EQ(m->BlockInBuffers.Length(), 3);
  EXPECT_EQ(m->BlockInBuffersDouble.Length(), 3);
  EXPECT_EQ(m->BlockOutBuffers.Length(), 1);
  EXPECT_EQ(m->BlockInBuffers[2].Length(), N);
  EXPECT_EQ(m->BlockPosition, O);
  // Leaving block mode keeps them until the next preparation.
  m->SetProcessingMode(pmNormal);
  EXPECT_EQ(m->BlockInBuffers.Length(), 3);
  EXPECT_EQ(m->InitialDelay(), 3072);  // never lowered by leaving block mode
}

// ---------------------------------------------------------------- outgoing events

struct FlushCase {
  const char* name;
  int call;  // 0 Process, 1 ProcessReplacing, 2 ProcessDoubleReplacing
  std::int32_t queued;
  int expectedSends;
};
class Flush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flush, SentOnceAfterTheHandlerThenReset) {
  ModuleHolder m;
  m->AudioMaster = &CountingHost;
  gEventListsSent = 0;
  gEventsInLastList = -1;
  m->OutgoingEvents.numEvents = GetParam().queued;
  Channels<float> in(2, 16), out(2, 16);
  Channels<double> din(2, 16), dout(2, 16);
  switch (GetParam().call) {
    case 0: m->Process(in.get(), out.get(), 16); break;
    case 1: m->ProcessReplacing(in.get(), out.get(), 16); break;
    default: m->ProcessDoubleReplacing(din.get(), dout.get(), 16); break;
  }
  EXPECT_EQ(gEventListsSent, GetParam().expectedSends);
  if (GetParam().expectedSends) {
    EXPECT_EQ(gEventsInLastList, GetParam().queued);
  }
  EXPECT_EQ(m->OutgoingEvents.numEvents, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Flush,
                         ::testing::Values(FlushCase{"process_three", 0, 3, 1},
                                           FlushCase{"replacing_three", 1, 3, 1},
                                           FlushCase{"double_three", 2, 3, 1},
                                           FlushCase{"replacing_none", 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- no allocation

TEST(NoAllocation, WhileProcessing) {
  ModuleHolder m;
  const int S = 10000;
  Channels<float> in(2, S, 0.25f), out(2, S);
  Channels<double> din(2, S, 0.25), dout(2, S);
  m->Process(in.get(), out.get(), S);  // grows the accumulating scratch once
  m->Blocks.reserve(1000);
  const std::vector<int> lengths = {0, 1, 1000, 2048, 4096, 10000, 333};
  long allocations = 0, locks = 0;
  {
    vornel::test::TRealTimeProbe probe;
    for (int S2 : lengths) {
      m->ProcessReplacing(in.get(), out.get(), S2);
      m->ProcessReplacing(in.get(), in.get(), S2);
      m->ProcessDoubleReplacing(din.get(), dout.get(), S2);
      m->Process(in.get(), out.get(), S2);
    }
    m->SetOnProcessReplacing(TProcessAudioEvent::Bind<&TBlockModule::Double>(m.m));
    m->ProcessReplacing(in.get(), out.get(), S);
    allocations = probe.Allocations();
    locks = probe.Locks();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0) << "nor any lock, the handler swap included";
  EXPECT_GT(m->Blocks.size(), 10u);
}

// ---------------------------------------------------------------- swaps from another thread

// Two handlers with different code and different objects: a call that got
// the code of one and the object of the other finds the wrong tag.
struct TTagged {
  int Tag;
  std::atomic<int>* Torn;
  std::atomic<long>* Calls;
};
struct TLeft : TTagged {
  void Run(float**, float** out, std::int32_t frames) {
    if (Tag != 'L') ++*Torn;
    ++*Calls;
    out[0][frames - 1] = 1.0f;
  }
};
struct TRight : TTagged {
  void Run(float**, float** out, std::int32_t frames) {
    if (Tag != 'R') ++*Torn;
    ++*Calls;
    out[0][frames - 1] = -1.0f;
  }
};

void SwapWhileProcessing(TProcessingMode mode) {
  ModuleHolder m;
  m->SetBlockModeOverlap(16);  // first: a size at or below the overlap is refused
  m->SetBlockModeSize(64);
  m->SetProcessingMode(mode);
  std::atomic<int> torn{0};
  std::atomic<long> calls{0};
  TLeft left{{'L', &torn, &calls}};
  TRight right{{'R', &torn, &calls}};
  const auto a = TProcessAudioEvent::Bind<&TLeft::Run>(&left);
  const auto b = TProcessAudioEvent::Bind<&TRight::Run>(&right);
  m->SetOnProcessReplacing(a);

  std::atomic<bool> done{false};
  std::thread window([&] {
    for (int i = 0; i < 20000; ++i) m->SetOnProcessReplacing(i % 2 ? a : b);
    done = true;
  });
  Channels<float> in(2, 100), out(2, 100);
  long passes = 0;
  while (!done.load() || passes < 1000) {
    m->ProcessReplacing(in.get(), out.get(), 100);
    ++passes;
  }
  window.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(calls.load(), 0);
}

TEST(HandlerSwap, FromAnotherThreadInBlockMode) { SwapWhileProcessing(pmBlockSave); }
TEST(HandlerSwap, FromAnotherThreadInNormalMode) { SwapWhileProcessing(pmNormal); }

// The shared event alone, hammered by one writer against one reader.
TEST(HandlerSwap, SharedEventIsReadWhole) {
  TSharedEvent<TProcessAudioEvent> shared;
  std::atomic<int> torn{0};
  std::atomic<long> calls{0};
  TLeft left{{'L', &torn, &calls}};
  TRight right{{'R', &torn, &calls}};
  const auto a = TProcessAudioEvent::Bind<&TLeft::Run>(&left);
  const auto b = TProcessAudioEvent::Bind<&TRight::Run>(&right);
  shared.Store(a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 100000; ++i) shared.Store(i % 2 ? a : b);
    done = true;
  });
  long reads = 0;
  while (!done.load() || reads < 1000) {
    const TProcessAudioEvent e = shared.Load();
    if (!(e == a) && !(e == b)) ++torn;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
