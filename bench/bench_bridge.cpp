// The whole ModifySamples path (16-bit stereo in 576-frame calls at
// 44.1 kHz: lock, conversion, the effect through its record, conversion
// back) beside the effect alone through its record with the same calls,
// per sample and channel. The paired benchmark times both in one loop,
// alternately, and reports the bridge's share over the effect's own time,
// which the machine's load moves less than two separate runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "effect/VornelVST.h"
#include "platform/Controls.h"
#include "platform/Registry.h"
#include "winamp/WADSPVST.h"

namespace {

using namespace vornel;

constexpr int kFrames = 576;
constexpr int kChannels = 2;

std::vector<std::int16_t> Noise() {
  std::vector<std::int16_t> pcm(kFrames * kChannels);
  std::uint32_t s = 7;
  for (auto& v : pcm) v = static_cast<std::int16_t>((s = s * 1664525u + 1013904223u) >> 19);
  return pcm;
}

// A player session: the tool window with the effect open behind it.
class TSession {
 public:
  TSession() {
#if !defined(_WIN32)
    SetRegistryFolder("/tmp/vornel-bench-registry");
#endif
    SetBridgePresetFolder("/tmp");
    Owner = CreatePlainWindow("Player", 275, 116);
    Module = GetDSPHeader()->getModule(0);
    Module->hwndParent = Owner;
    Module->Init(Module);
  }
  ~TSession() {
    Module->Quit(Module);
    DestroyPlainWindow(Owner);
  }
  TWindowHandle Owner;
  PWinampDSPModule Module;
};

// The effect alone: a module of its own, opened by a host as the bridge's
// is, fed float channels through processReplacing in the same calls. (Its
// own instance: two paths feeding one instance would share its blocks
// unevenly between them.)
class TEffectAlone {
 public:
  TEffectAlone() : FHost(nullptr), FIn(kChannels, std::vector<float>(kFrames)) {
    auto* module = TVSTModule::Create<TVornelModule>(nullptr);
    module->SetAudioMaster(HostCallback);
    FPlugIn = static_cast<TVstPlugIn*>(FHost.VstPlugIns().Add());
    FPlugIn->Effect = module->GetEffect();
    FPlugIn->SetActive(true);
    const std::vector<std::int16_t> pcm = Noise();
    for (int c = 0; c < kChannels; ++c)
      for (int i = 0; i < kFrames; ++i) FIn[c][i] = pcm[i * kChannels + c] / 32768.0f;
    for (auto& ch : FIn) FPointers.push_back(ch.data());
  }
  ~TEffectAlone() { FPlugIn->SetActive(false); }  // the module frees itself
  void Call() { FPlugIn->ProcessReplacing(FPointers.data(), FPointers.data(), kFrames); }

 private:
  TVstHost FHost;
  TVstPlugIn* FPlugIn = nullptr;
  std::vector<std::vector<float>> FIn;
  std::vector<float*> FPointers;
};

void SetPerSample(benchmark::State& state) {
  state.counters["per_sample_per_channel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kChannels,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ModifySamples(benchmark::State& state) {
  TSession session;
  std::vector<std::int16_t> pcm = Noise();
  for (auto _ : state) {
    session.Module->ModifySamples(session.Module, pcm.data(), kFrames, 16, kChannels, 44100);
    benchmark::DoNotOptimize(pcm[0]);
  }
  SetPerSample(state);
}
BENCHMARK(ModifySamples);

void EffectAlone(benchmark::State& state) {
  TEffectAlone effect;
  for (auto _ : state) effect.Call();
  SetPerSample(state);
}
BENCHMARK(EffectAlone);

// Both paths in one loop, each call timed on its own; the counter is the
// bridge's time over the effect's, less one (0.3 is 30 % more).
void BridgeOverEffect(benchmark::State& state) {
  TSession session;
  TEffectAlone effect;
  std::vector<std::int16_t> pcm = Noise();
  using Clock = std::chrono::steady_clock;
  double bridge = 0, alone = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    session.Module->ModifySamples(session.Module, pcm.data(), kFrames, 16, kChannels, 44100);
    auto t1 = Clock::now();
    effect.Call();
    auto t2 = Clock::now();
    bridge += std::chrono::duration<double>(t1 - t0).count();
    alone += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["overhead"] = alone > 0 ? bridge / alone - 1.0 : 0.0;
}
BENCHMARK(BridgeOverEffect);

}  // namespace

BENCHMARK_MAIN();
