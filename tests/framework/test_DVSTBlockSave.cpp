// The block-save engine alone, as a host or a bridge test drives it: the
// stream against an independent model of overlapping blocks for several
// geometries and irregular call lengths, the hand-over between precisions,
// when it refuses to run, its writers, and that a call neither allocates
// nor locks.
#include "framework/DVSTBlockSave.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/support/RealTimeProbe.h"

namespace vornel {
namespace {

// Input sample t of channel c: exact in 32 bits for every t used here.
double Ramp(long t, int c) { return (c == 0 ? 1.0 : -1.0) * static_cast<double>(t + 1); }

// What a copying block event sees and hands back.
struct TCopyEvent {
  int Channels;
  std::int32_t N;
  std::vector<double> First;  // first input sample of every block
  template <class T>
  void operator()(T** in, T** out) {
    First.push_back(in[0][0]);
    for (int c = 0; c < Channels; ++c)
      for (std::int32_t i = 0; i < N; ++i) out[c][i] = in[c][i];
  }
};

template <class T>
struct TChannels {
  std::vector<std::vector<T>> Data;
  std::vector<T*> Pointers;
  TChannels(int channels, int frames, T fill) : Data(channels, std::vector<T>(frames, fill)) {
    for (auto& d : Data) Pointers.push_back(d.data());
  }
  T** Get() { return Pointers.data(); }
};

// An engine prepared for N, O and channels in and out (overlap first, so
// that any N is accepted).
void Prepare(TBlockSaveEngine& engine, std::int32_t N, std::int32_t O, std::int32_t channels) {
  engine.SetOverlap(0);
  engine.SetSize(N);
  engine.SetOverlap(O);
  engine.Prepare(channels, channels);
}

struct TGeometryCase {
  const char* Name;
  std::int32_t N, O;
};

class EngineStream : public ::testing::TestWithParam<TGeometryCase> {};

// A prepared engine starts at P = O on zero buffers: every sample comes back
// N - O samples later, zeros before; one block per N - O samples.
TEST_P(EngineStream, IrregularCallsInBothPrecisionsGiveTheDelayedInput) {
  const auto [name, N, O] = GetParam();
  const long hop = N - O;
  for (const int precisions : {0, 1, 2}) {  // single, double, alternating per call
    SCOPED_TRACE(precisions);
    TBlockSaveEngine engine;
    Prepare(engine, N, O, 2);
    ASSERT_TRUE(engine.Ready());
    ASSERT_EQ(engine.Position(), O);
    TCopyEvent event{2, N, {}};
    std::mt19937 random(static_cast<unsigned>(N * 31 + O));
    std::uniform_int_distribution<int> length(0, 3 * N + 5);
    long t = 0;
    for (int call = 0; call < 60; ++call) {
      const int S = call == 0 ? 0 : call == 1 ? 1 : length(random);
      const bool useDouble = precisions == 1 || (precisions == 2 && call % 2 == 1);
      if (useDouble) {
        TChannels<double> in(2, S, 0.0), out(2, S, 777.0);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < S; ++i) in.Data[c][i] = Ramp(t + i, c);
        ASSERT_TRUE(engine.RunBlockSave(in.Get(), out.Get(), S, 2, 2, event));
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < S; ++i)
            ASSERT_EQ(out.Data[c][i], t + i < hop ? 0.0 : Ramp(t + i - hop, c)) << "t=" << t + i;
      } else {
        TChannels<float> in(2, S, 0.0f), out(2, S, 777.0f);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < S; ++i) in.Data[c][i] = static_cast<float>(Ramp(t + i, c));
        ASSERT_TRUE(engine.RunBlockSave(in.Get(), out.Get(), S, 2, 2, event));
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < S; ++i)
            ASSERT_EQ(out.Data[c][i], t + i < hop ? 0.0 : Ramp(t + i - hop, c)) << "t=" << t + i;
      }
      t += S;
    }
    ASSERT_EQ(static_cast<long>(event.First.size()), t / hop);
    for (std::size_t k = 0; k < event.First.size(); ++k) {
      // Block k holds stream samples (k + 1) hop - N .. (k + 1) hop - 1; those before 0 are zeros.
      const long first = static_cast<long>(k + 1) * hop - N;
      EXPECT_EQ(event.First[k], first < 0 ? 0.0 : Ramp(first, 0)) << "block " << k;
    }
    EXPECT_EQ(engine.Position(), O + t % hop);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, EngineStream,
                         ::testing::Values(TGeometryCase{"Effect", 4096, 2048}, TGeometryCase{"NoOverlap", 64, 0},
                                           TGeometryCase{"OneNewSample", 64, 63},
                                           TGeometryCase{"OverlapBeyondHalf", 5, 3},
                                           TGeometryCase{"SingleSample", 1, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Values no float holds stay whole while the stream stays in double, and a
// change of precision rounds what the other precision's buffers take over.
TEST(Engine, DoubleStreamKeepsFullPrecisionUntilItMovesToSingle) {
  TBlockSaveEngine engine;
  Prepare(engine, 8, 4, 1);
  TCopyEvent event{1, 8, {}};
  const double fine = 1.0 + 1e-12;
  TChannels<double> in(1, 8, fine), out(1, 8, 0.0);
  engine.RunBlockSave(in.Get(), out.Get(), 8, 1, 1, event);  // two blocks: out[4..7] are inputs 0..3
  EXPECT_EQ(out.Data[0][7], fine);
  EXPECT_TRUE(engine.StreamInDouble());
  TChannels<float> fin(1, 4, 2.0f), fout(1, 4, 0.0f);
  engine.RunBlockSave(fin.Get(), fout.Get(), 4, 1, 1, event);
  EXPECT_FALSE(engine.StreamInDouble());
  // The pending output came over rounded to 32 bits.
  for (float x : fout.Data[0]) EXPECT_EQ(x, static_cast<float>(fine));
}

// When the engine does not run: the outputs stay as passed and the answer is false.
TEST(Engine, RefusesToRunUnlessPreparedForTheCall) {
  struct TCase {
    const char* Name;
    void (*Set)(TBlockSaveEngine&);
    std::int32_t Frames, Inputs, Outputs;
    bool Ready, Runs;
  };
  using E = TBlockSaveEngine;
  const TCase cases[] = {
      {"never prepared", [](E&) {}, 16, 2, 2, false, false},
      {"prepared", [](E& e) { e.Prepare(2, 2); }, 16, 2, 2, true, true},
      {"negative count", [](E& e) { e.Prepare(2, 2); }, -1, 2, 2, true, false},
      {"other input count", [](E& e) { e.Prepare(2, 2); }, 16, 1, 2, true, false},
      {"other output count", [](E& e) { e.Prepare(2, 2); }, 16, 2, 3, true, false},
      {"released", [](E& e) { e.Prepare(2, 2); e.Release(); }, 16, 0, 0, false, false},
      {"resized, not prepared", [](E& e) { e.Prepare(2, 2); e.SetSize(32); }, 16, 2, 2, false, false},
      {"resized and prepared", [](E& e) { e.SetSize(32); e.Prepare(2, 2); }, 16, 2, 2, true, true},
      {"same size again", [](E& e) { e.Prepare(2, 2); e.SetSize(16); }, 16, 2, 2, true, true},
      {"position written at N", [](E& e) { e.Prepare(2, 2); e.AssignPosition(16); }, 16, 2, 2, false, false},
      {"position written back", [](E& e) { e.Prepare(2, 2); e.AssignPosition(16); e.AssignPosition(3); }, 16, 2, 2,
       true, true},
      {"overlap written at N", [](E& e) { e.Prepare(2, 2); e.AssignOverlap(16); }, 16, 2, 2, false, false},
      {"size written to zero", [](E& e) { e.Prepare(2, 2); e.AssignSize(0); }, 16, 2, 2, false, false},
      {"size written beyond the buffers", [](E& e) { e.Prepare(2, 2); e.AssignSize(17); }, 16, 2, 2, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockSaveEngine engine;
    engine.SetSize(16);
    engine.SetOverlap(8);
    c.Set(engine);
    EXPECT_EQ(engine.Ready(), c.Ready);
    TCopyEvent event{2, engine.Size(), {}};
    TChannels<float> in(3, 64, 1.0f), out(3, 64, 5.0f);
    EXPECT_EQ(engine.RunBlockSave(in.Get(), out.Get(), c.Frames, c.Inputs, c.Outputs, event), c.Runs);
    if (!c.Runs) {
      EXPECT_EQ(out.Data[0][0], 5.0f);
      EXPECT_TRUE(event.First.empty());
    }
  }
}

TEST(Engine, WritersKeepTheGeometryWhole) {
  TBlockSaveEngine engine;
  EXPECT_EQ(engine.Size(), 1024);
  EXPECT_EQ(engine.Overlap(), 0);
  EXPECT_FALSE(engine.Ready());
  engine.SetSize(4096);
  engine.SetOverlap(2048);
  engine.Prepare(2, 2);
  EXPECT_EQ(engine.Position(), 2048) << "preparing starts a block after the overlap";
  EXPECT_THROW(engine.SetSize(2048), EInvalidOperation) << "no new samples per block";
  EXPECT_THROW(engine.SetSize(1000), EInvalidOperation);
  EXPECT_THROW(engine.SetOverlap(-1), EInvalidOperation);
  EXPECT_EQ(engine.Size(), 4096);
  EXPECT_EQ(engine.Overlap(), 2048);
  EXPECT_TRUE(engine.Ready()) << "a refused write leaves the state as it was";
  engine.AssignPosition(3000);
  engine.SetOverlap(4096);  // the whole block: ignored
  EXPECT_EQ(engine.Overlap(), 2048);
  engine.SetOverlap(1024);
  EXPECT_EQ(engine.Position(), 3000) << "an overlap change leaves P";
  engine.SetSize(0);
  EXPECT_EQ(engine.Size(), 4096);
  EXPECT_EQ(engine.Position(), 1024) << "any size write sets P to O";
  engine.Prepare(3, 1);
  EXPECT_EQ(engine.InBuffers().Length(), 3);
  EXPECT_EQ(engine.InBuffersDouble().Length(), 3);
  EXPECT_EQ(engine.OutBuffers().Length(), 1);
  EXPECT_EQ(engine.OutBuffersDouble()[0].Length(), 4096);
  engine.Release();
  EXPECT_EQ(engine.InBuffers().Length(), 0);
  EXPECT_EQ(engine.OutBuffersDouble().Length(), 0);
  EXPECT_FALSE(engine.Ready());
}

TEST(Engine, ACallNeitherAllocatesNorLocks) {
  TBlockSaveEngine engine;
  Prepare(engine, 4096, 2048, 2);
  TCopyEvent event{2, 4096, {}};
  event.First.reserve(64);
  TChannels<float> in(2, 10000, 0.5f), out(2, 10000, 0.0f);
  TChannels<double> din(2, 10000, 0.5), dout(2, 10000, 0.0);
  long allocations = 0, locks = 0;
  {
    test::TRealTimeProbe probe;
    for (int S : {0, 1, 4095, 10000, 2048, 7}) {
      engine.RunBlockSave(in.Get(), out.Get(), S, 2, 2, event);
      engine.RunBlockSave(din.Get(), dout.Get(), S, 2, 2, event);
    }
    allocations = probe.Allocations();
    locks = probe.Locks();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0);
  EXPECT_GT(event.First.size(), 10u);
}

}  // namespace
}  // namespace vornel
