// Processing modes and block processing.
//
// Threads: the process operations run on the host's audio thread, one at a
// time; the event writers on whichever thread makes the module swap its
// handlers (the editor's window thread, or the audio thread between blocks
// for a sample-rate change), one writer at a time. The writers publish
// through TSharedEvent, so processing reads every handler whole; nothing on
// the audio path takes a lock or allocates. Mode, geometry and channel-count
// writers must not run during a process call. Test builds check all three
// rules (TThreadContract).
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/DVSTModule.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

// The accumulating path hands its handler at most this many frames at once:
// a longer host call is processed piece by piece, so the zeroed outputs are
// made once with the channel counts and never grow on the audio thread.
constexpr std::int32_t kAccumulateFrames = 4096;

// True when the host handed over an array with a channel for every one the
// module has. A call without them is no block: nothing is read or written.
template <class T>
bool ChannelsGiven(T** channels, std::int32_t count) noexcept {
  if (count <= 0) return true;
  if (!channels) return false;
  for (std::int32_t c = 0; c < count; ++c)
    if (!channels[c]) return false;
  return true;
}

template <class T>
void CopyChannels(T** inputs, T** outputs, std::int32_t S, std::int32_t numIn, std::int32_t numOut) {
  const std::int32_t n = std::min(numIn, numOut);
  for (std::int32_t c = 0; c < n; ++c)
    if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], sizeof(T) * static_cast<std::size_t>(S));
}

template <class T>
void MuteChannels(T** outputs, std::int32_t S, std::int32_t numOut) {
  for (std::int32_t c = 0; c < numOut; ++c) std::fill_n(outputs[c], S, T(0));
}

}  // namespace

// ---------------------------------------------------------------- process operations

void TCustomVSTModule::Process(float** inputs, float** outputs, std::int32_t sampleFrames) {
  const auto processing = FContract.Processing("Process");
  if (!ChannelsGiven(inputs, numInputs()) || !ChannelsGiven(outputs, numOutputs())) return;
  const std::int32_t S = std::max<std::int32_t>(sampleFrames, 0);
  const std::int32_t numIn = std::max<std::int32_t>(numInputs(), 0);
  const std::int32_t numOut = std::max<std::int32_t>(numOutputs(), 0);
  // Made with the channel counts; counts written around their writers find
  // no zeroed outputs to add from, and the call is no block.
  if (FAccumulateBuffers.Length() < numOut || FAccumulateInputs.Length() < numIn) return;
  const TProcessAudioEvent handler = FLiveProcessHandler.Load();
  float** scratch = ChannelPointers(FAccumulateBuffers);
  // The handler writes into zeroed outputs that are then added, one piece
  // at a time: the first piece with the host's own input array, later ones
  // with the host's channels moved on. A call of 0 frames still reaches it once.
  std::int32_t done = 0;
  do {
    const std::int32_t n = std::min(S - done, kAccumulateFrames);
    for (std::int32_t c = 0; c < numOut; ++c) std::fill_n(scratch[c], n, 0.0f);
    float** in = inputs;
    if (done > 0) {
      for (std::int32_t c = 0; c < numIn; ++c) FAccumulateInputs[c] = inputs[c] + done;
      in = FAccumulateInputs.Data();
    }
    if (handler.Assigned()) handler(in, scratch, n);
    for (std::int32_t c = 0; c < numOut; ++c) {
      const float* add = scratch[c];
      float* o = outputs[c] + done;
      for (std::int32_t i = 0; i < n; ++i) o[i] += add[i];
    }
    done += n;
  } while (done < S);
  FlushOutgoingEvents();
}

void TCustomVSTModule::ProcessReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) {
  const auto processing = FContract.Processing("ProcessReplacing");
  if (!ChannelsGiven(inputs, numInputs()) || !ChannelsGiven(outputs, numOutputs())) return;
  const TProcessAudioEvent handler = FLiveProcessReplacingHandler.Load();
  if (handler.Assigned()) handler(inputs, outputs, sampleFrames);
  FlushOutgoingEvents();
}

void TCustomVSTModule::ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleFrames) {
  const auto processing = FContract.Processing("ProcessDoubleReplacing");
  if (!ChannelsGiven(inputs, numInputs()) || !ChannelsGiven(outputs, numOutputs())) return;
  const TProcessDoubleEvent handler = FLiveProcessDoubleReplacingHandler.Load();
  if (handler.Assigned()) handler(inputs, outputs, sampleFrames);
  FlushOutgoingEvents();
}

void TCustomVSTModule::FlushOutgoingEvents() {
  if (OutgoingEvents.numEvents <= 0) return;
  try {
    AudioMasterProcessEvents(OutgoingEvents.AsEvents());
  } catch (...) {
    OutgoingEvents.numEvents = 0;  // whatever the host did, the list is gone
    throw;
  }
  OutgoingEvents.numEvents = 0;
}

void TCustomVSTModule::PrepareAccumulateBuffers() {
  const std::int32_t numIn = std::max<std::int32_t>(numInputs(), 0);
  const std::int32_t numOut = std::max<std::int32_t>(numOutputs(), 0);
  FAccumulateInputs.SetLength(numIn);
  if (FAccumulateBuffers.Length() != numOut) FAccumulateBuffers.SetLength(numOut);
  for (std::int32_t c = 0; c < numOut; ++c) FAccumulateBuffers[c].SetLength(kAccumulateFrames);
}

// ---------------------------------------------------------------- handler selection

void TCustomVSTModule::SelectProcessHandlers() noexcept {
  using M = TCustomVSTModule;
  using A = TProcessAudioEvent;
  using D = TProcessDoubleEvent;
  // All three paths follow the mode alike: a handler left from another mode
  // would bypass block mode or run the block routine on buffers that a later
  // PrepareBlockBuffers released.
  const auto select = [this](const auto& event, auto blockRoutine, auto copy,
                             auto mute) -> std::decay_t<decltype(event)> {
    switch (ProcessingMode) {
      case pmBlockSave:
        return event.Assigned() ? blockRoutine : decltype(blockRoutine)();
      case pmCopy:
        return copy;
      case pmMute:
        return mute;
      case pmNormal:
      default:
        return event;
    }
  };
  ProcessHandler = select(OnProcess, A::Bind<&M::ProcessBlockSave>(this), A::Bind<&M::ProcessCopy>(this),
                          A::Bind<&M::ProcessMute>(this));
  ProcessReplacingHandler =
      select(OnProcessReplacing, A::Bind<&M::ProcessReplacingBlockSave>(this), A::Bind<&M::ProcessCopy>(this),
             A::Bind<&M::ProcessMute>(this));
  ProcessDoubleReplacingHandler =
      select(OnProcessDoubleReplacing, D::Bind<&M::ProcessDoubleReplacingBlockSave>(this),
             D::Bind<&M::ProcessCopyDouble>(this), D::Bind<&M::ProcessMuteDouble>(this));
  // Events before handlers: a block routine that becomes live finds its new
  // event already published.
  FLiveOnProcess.Store(OnProcess);
  FLiveOnProcessReplacing.Store(OnProcessReplacing);
  FLiveOnProcessDoubleReplacing.Store(OnProcessDoubleReplacing);
  FLiveProcessHandler.Store(ProcessHandler);
  FLiveProcessReplacingHandler.Store(ProcessReplacingHandler);
  FLiveProcessDoubleReplacingHandler.Store(ProcessDoubleReplacingHandler);
}

void TCustomVSTModule::SetOnProcess(TProcessAudioEvent e) noexcept {
  const auto writing = FContract.Exclusive("SetOnProcess [any-thread, one writer at a time]");
  OnProcess = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetOnProcessReplacing(TProcessAudioEvent e) noexcept {
  const auto writing = FContract.Exclusive("SetOnProcessReplacing [any-thread, one writer at a time]");
  OnProcessReplacing = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetOnProcessDoubleReplacing(TProcessDoubleEvent e) noexcept {
  const auto writing = FContract.Exclusive("SetOnProcessDoubleReplacing [any-thread, one writer at a time]");
  OnProcessDoubleReplacing = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetProcessingMode(TProcessingMode mode) {
  FContract.ExpectNotProcessing("SetProcessingMode [main-thread & !processing]");
  if (mode == ProcessingMode) return;
  const auto writing = FContract.Exclusive("SetProcessingMode [main-thread & !processing]");
  ProcessingMode = mode;
  // Buffers before handlers, so a block routine never goes live before its
  // buffers exist.
  if (mode == pmBlockSave) PrepareBlockBuffers();
  SelectProcessHandlers();
}

// ---------------------------------------------------------------- block geometry

void TCustomVSTModule::PrepareBlockBuffers() {
  FContract.ExpectNotProcessing("PrepareBlockBuffers [main-thread & !processing]");
  if (ProcessingMode == pmBlockSave) {
    BlockEngine.Prepare(numInputs(), numOutputs());
    if (BlockEngine.Size() - BlockEngine.Overlap() > Effect.initialDelay) SetInitialDelay(RequestedInitialDelay);
  } else {
    BlockEngine.Release();
  }
}

void TCustomVSTModule::SetBlockModeSize(std::int32_t n) {
  FContract.ExpectNotProcessing("SetBlockModeSize [main-thread & !processing]");
  BlockEngine.SetSize(n);  // n <= 0 keeps N; either way P := O
  PrepareBlockBuffers();
}

void TCustomVSTModule::SetBlockModeOverlap(std::int32_t o) {
  FContract.ExpectNotProcessing("SetBlockModeOverlap [main-thread & !processing]");
  BlockEngine.SetOverlap(o);
  if (ProcessingMode == pmBlockSave && BlockEngine.Size() - BlockEngine.Overlap() > Effect.initialDelay)
    SetInitialDelay(RequestedInitialDelay);
}

// ---------------------------------------------------------------- handlers

void TCustomVSTModule::ProcessCopy(float** inputs, float** outputs, std::int32_t sampleFrames) {
  if (sampleFrames > 0) CopyChannels(inputs, outputs, sampleFrames, numInputs(), numOutputs());
}

void TCustomVSTModule::ProcessMute(float**, float** outputs, std::int32_t sampleFrames) {
  if (sampleFrames > 0) MuteChannels(outputs, sampleFrames, numOutputs());
}

void TCustomVSTModule::ProcessCopyDouble(double** inputs, double** outputs, std::int32_t sampleFrames) {
  if (sampleFrames > 0) CopyChannels(inputs, outputs, sampleFrames, numInputs(), numOutputs());
}

void TCustomVSTModule::ProcessMuteDouble(double**, double** outputs, std::int32_t sampleFrames) {
  if (sampleFrames > 0) MuteChannels(outputs, sampleFrames, numOutputs());
}

// The engine leaves the outputs as passed while its state does not fit,
// like an unassigned handler. The event is loaded for each full block, so a
// swap during a call takes effect at the next block.

void TCustomVSTModule::ProcessBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames) {
  BlockEngine.RunBlockSave(inputs, outputs, sampleFrames, std::max<std::int32_t>(numInputs(), 0),
                           std::max<std::int32_t>(numOutputs(), 0), [this](float** in, float** out) {
                             const TProcessAudioEvent event = FLiveOnProcess.Load();
                             if (event.Assigned()) event(in, out, BlockEngine.Size());
                           });
}

void TCustomVSTModule::ProcessReplacingBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames) {
  BlockEngine.RunBlockSave(inputs, outputs, sampleFrames, std::max<std::int32_t>(numInputs(), 0),
                           std::max<std::int32_t>(numOutputs(), 0), [this](float** in, float** out) {
                             const TProcessAudioEvent event = FLiveOnProcessReplacing.Load();
                             if (event.Assigned()) event(in, out, BlockEngine.Size());
                           });
}

void TCustomVSTModule::ProcessDoubleReplacingBlockSave(double** inputs, double** outputs,
                                                       std::int32_t sampleFrames) {
  BlockEngine.RunBlockSave(inputs, outputs, sampleFrames, std::max<std::int32_t>(numInputs(), 0),
                           std::max<std::int32_t>(numOutputs(), 0), [this](double** in, double** out) {
                             const TProcessDoubleEvent event = FLiveOnProcessDoubleReplacing.Load();
                             if (event.Assigned()) event(in, out, BlockEngine.Size());
                           });
}

}  // namespace vornel
