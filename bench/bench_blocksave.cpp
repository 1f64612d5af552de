// Overhead of block mode per sample: the block-save routine around an event
// that only copies, for host call lengths shorter than, equal to and longer
// than the hop, in both precisions. Compare runs before and after changes to
// the routine.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/DVSTModule.h"

namespace {

using namespace vornel;

template <class T>
struct TCopyEvent {
  int Channels = 2;
  void Run(T** in, T** out, std::int32_t frames) {
    for (int c = 0; c < Channels; ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = in[c][i];
  }
};

template <class T>
void BM_BlockSave(benchmark::State& state) {
  const int S = static_cast<int>(state.range(0));
  TVSTModule* m = TVSTModule::Create<TVSTModule>(nullptr);
  TCopyEvent<T> event;
  m->SetProcessingMode(pmBlockSave);
  m->SetBlockModeSize(4096);
  m->SetBlockModeOverlap(2048);
  if constexpr (sizeof(T) == sizeof(float))
    m->SetOnProcessReplacing(TProcessAudioEvent::Bind<&TCopyEvent<T>::Run>(&event));
  else
    m->SetOnProcessDoubleReplacing(TProcessDoubleEvent::Bind<&TCopyEvent<T>::Run>(&event));

  std::vector<std::vector<T>> in(2, std::vector<T>(S)), out(2, std::vector<T>(S));
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < S; ++i) in[c][i] = static_cast<T>((i * 7919 % 2003) / 1001.5 - 1.0);
  T* ip[2] = {in[0].data(), in[1].data()};
  T* op[2] = {out[0].data(), out[1].data()};
  for (auto _ : state) {
    if constexpr (sizeof(T) == sizeof(float))
      m->ProcessReplacing(ip, op, S);
    else
      m->ProcessDoubleReplacing(ip, op, S);
    benchmark::DoNotOptimize(op[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * S);
  Free(m);
}

BENCHMARK_TEMPLATE(BM_BlockSave, float)->Arg(64)->Arg(576)->Arg(2048)->Arg(4096)->Arg(10000);
BENCHMARK_TEMPLATE(BM_BlockSave, double)->Arg(64)->Arg(576)->Arg(2048)->Arg(4096)->Arg(10000);

}  // namespace
BENCHMARK_MAIN();
