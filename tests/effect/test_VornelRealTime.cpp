// The processing thread of a host never waits and never allocates: every
// kind of block the effect runs (normal, filter change after a program or
// parameter change, bypass, a sample-rate change announced just before the
// block, double precision, accumulating) is counted for heap allocations and
// lock acquisitions while the editor's requests come from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "effect/VornelVST.h"
#include "tests/effect/VornelReference.h"
#include "tests/support/RealTimeProbe.h"

namespace vornel::test {
namespace {

// A second thread that carries out one request at a time, as the editor's
// window thread does. The caller waits for it in a yield loop: waiting on a
// lock would count against the processing thread.
class TWindowThread {
 public:
  TWindowThread() : FThread([this] { Loop(); }) {}
  ~TWindowThread() {
    FStop.store(true);
    FThread.join();
  }
  TWindowThread(const TWindowThread&) = delete;
  TWindowThread& operator=(const TWindowThread&) = delete;

  template <class F>
  void Run(F& request) {
    FRequest = [](void* f) { (*static_cast<F*>(f))(); };
    FArgument = &request;
    FPending.store(true);
    while (FPending.load()) std::this_thread::yield();
  }

 private:
  void Loop() {
    while (!FStop.load()) {
      if (FPending.load()) {
        FRequest(FArgument);
        FPending.store(false);
      } else {
        std::this_thread::yield();
      }
    }
  }

  void (*FRequest)(void*) = nullptr;
  void* FArgument = nullptr;
  std::atomic<bool> FPending{false};
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

enum class TEntry { Replacing, Double, Accumulating };

struct TPhase {
  const char* Name;
  // Sent from the window thread before the phase's blocks (0: nothing).
  std::int32_t WindowOpcode;
  TVstIntPtr WindowValue;
  int WindowParameter;  // >= 0: a host parameter value instead of an opcode
  // Announced on the processing thread before each host call, as the bridge does.
  float Rate;
  TEntry Entry;
  TVornelHandlerSet ExpectedAfter;
};

// Host calls of the lengths a player hands over, 0 and 1 among them; three
// hops or more of the effect's blocks per phase.
const std::vector<int> kCalls = {0, 1, 576, 1152, 4095, 2048, 7, 1};

TEST(RealTime, NoBlockTakesALockOrAllocates) {
  const TPhase phases[] = {
      {"normal", 0, 0, -1, 44100.0f, TEntry::Replacing, TVornelHandlerSet::Normal},
      {"filter change after a program switch", effSetProgram, 1, -1, 44100.0f, TEntry::Replacing,
       TVornelHandlerSet::Normal},
      {"filter change after a host parameter", 0, 0, 0, 44100.0f, TEntry::Replacing, TVornelHandlerSet::Normal},
      {"bypass", effSetBypass, 1, -1, 44100.0f, TEntry::Replacing, TVornelHandlerSet::Bypass},
      {"bypass off", effSetBypass, 0, -1, 44100.0f, TEntry::Replacing, TVornelHandlerSet::Normal},
      {"sample-rate change before the block", 0, 0, -1, 48000.0f, TEntry::Replacing, TVornelHandlerSet::Normal},
      {"double precision with its own filter change", effSetProgram, 2, -1, 48000.0f, TEntry::Double,
       TVornelHandlerSet::Normal},
      {"double bypass", effSetBypass, 1, -1, 48000.0f, TEntry::Double, TVornelHandlerSet::Bypass},
      {"accumulating with a filter change", effSetProgram, 0, -1, 44100.0f, TEntry::Accumulating,
       TVornelHandlerSet::Normal},
  };

  THostedVornel host;
  TWindowThread window;
  const std::vector<float> noise = Noise(16384, 9u);
  std::vector<float> in(noise), out(noise.size());
  std::vector<double> inD(noise.begin(), noise.end()), outD(noise.size());
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {out.data(), out.data()};
  double* iD[2] = {inD.data(), inD.data()};
  double* oD[2] = {outD.data(), outD.data()};

  for (const TPhase& phase : phases) {
    SCOPED_TRACE(phase.Name);
    long allocations = 0, locks = 0;
    {
      TRealTimeProbe probe;  // counts this thread: the processing thread
      auto request = [&] {
        if (phase.WindowParameter >= 0)
          host.SetParameter(phase.WindowParameter, 0.3f);
        else if (phase.WindowOpcode != 0)
          host.Dispatch(phase.WindowOpcode, 0, phase.WindowValue);
      };
      window.Run(request);
      for (int n : kCalls) {
        host.Dispatch(effSetBlockSizeAndSampleRate, 0, n, phase.Rate);
        switch (phase.Entry) {
          case TEntry::Replacing: host.Effect->processReplacing(host.Effect, i, o, n); break;
          case TEntry::Double: host.Effect->processDoubleReplacing(host.Effect, iD, oD, n); break;
          case TEntry::Accumulating: host.Effect->process(host.Effect, i, o, n); break;
        }
      }
      allocations = probe.Allocations();
      locks = probe.Locks();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    const TVornelHandlerSet after =
        phase.Entry == TEntry::Double ? host.Module->DoubleHandlerSet() : host.Module->SingleHandlerSet();
    EXPECT_EQ(after, phase.ExpectedAfter) << "the phase ran the blocks it names";
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace vornel::test
