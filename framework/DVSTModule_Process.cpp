// Processing modes and block processing.
//
// Threads: the process operations run on the host's audio thread; the event
// writers on whichever thread makes the effect swap its handlers (the editor's
// window thread, or the audio thread itself inside a handler). The writers
// publish through TSharedEvent, so processing reads every handler whole and
// takes no lock. The replacing paths allocate nothing.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/DVSTModule.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

template <class T>
using TChannelSet = TDynArray<TDynArray<T>>;

// True when the buffers have the channel counts and the length N that the
// block routine indexes, and the geometry lets every pass make progress.
// The writers keep this so; the check guards against fields written directly.
template <class T>
bool BlockStateUsable(const TChannelSet<T>& in, const TChannelSet<T>& out, std::int32_t numIn,
                      std::int32_t numOut, std::int32_t N, std::int32_t O, std::int32_t P) noexcept {
  if (N <= 0 || O < 0 || O >= N || P < 0 || P >= N) return false;
  if (in.Length() < numIn || out.Length() < numOut) return false;
  for (std::int32_t c = 0; c < numIn; ++c)
    if (in[c].Length() != N) return false;
  for (std::int32_t c = 0; c < numOut; ++c)
    if (out[c].Length() != N) return false;
  return true;
}

// The block-save routine for either precision. Each pass stores the host's
// samples of all input channels before it writes any output channel, so
// inputs and outputs may be the same arrays. Fire(in, out) runs the event on
// a full block. Every pass consumes at least one sample: 0 <= P < N.
template <class T, class Fire>
void BlockSave(T** inputs, T** outputs, std::int32_t S, TChannelSet<T>& in, TChannelSet<T>& out,
               std::int32_t numIn, std::int32_t numOut, std::int32_t N, std::int32_t O, std::int32_t& P,
               Fire&& fire) {
  std::int32_t pos = 0;
  do {
    const std::int32_t r = S - pos;
    const bool fills = r >= N - P;  // r + P >= N, without the overflow
    const std::int32_t k = fills ? N - P : r;
    if (k > 0) {
      const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(k);
      for (std::int32_t c = 0; c < numIn; ++c) std::memcpy(in[c].Data() + P, inputs[c] + pos, bytes);
      for (std::int32_t c = 0; c < numOut; ++c) std::memcpy(outputs[c] + pos, out[c].Data() + P, bytes);
    }
    pos += k;
    if (!fills) {
      P += k;
    } else {
      fire(ChannelPointers(in), ChannelPointers(out));
      // Keep the last O samples as the start of the next block; the ranges
      // overlap when O > N - O.
      for (std::int32_t c = 0; c < numIn; ++c)
        std::memmove(in[c].Data(), in[c].Data() + (N - O), sizeof(T) * static_cast<std::size_t>(O));
      P = O;
    }
  } while (pos < S);
}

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

template <class From, class To>
void ConvertSet(const TChannelSet<From>& from, TChannelSet<To>& to) noexcept {
  const int channels = std::min(from.Length(), to.Length());
  for (int c = 0; c < channels; ++c) {
    const int n = std::min(from[c].Length(), to[c].Length());
    for (int i = 0; i < n; ++i) to[c][i] = static_cast<To>(from[c][i]);
  }
}

}  // namespace

// ---------------------------------------------------------------- process operations

void TCustomVSTModule::Process(float** inputs, float** outputs, std::int32_t sampleFrames) {
  if (!ChannelsGiven(inputs, numInputs()) || !ChannelsGiven(outputs, numOutputs())) return;
  const std::int32_t S = std::max<std::int32_t>(sampleFrames, 0);
  const std::int32_t numOut = std::max<std::int32_t>(numOutputs(), 0);
  // The handler writes into zeroed outputs that are then added; the set only
  // grows, so steady processing allocates nothing.
  if (FAccumulateBuffers.Length() < numOut) FAccumulateBuffers.SetLength(numOut);
  for (std::int32_t c = 0; c < numOut; ++c) {
    TSingleArray& channel = FAccumulateBuffers[c];
    if (channel.Length() < S) channel.SetLength(S);
    std::fill_n(channel.Data(), S, 0.0f);
  }
  const TProcessAudioEvent handler = FLiveProcessHandler.Load();
  if (handler.Assigned()) handler(inputs, ChannelPointers(FAccumulateBuffers), S);
  for (std::int32_t c = 0; c < numOut; ++c) {
    const float* add = FAccumulateBuffers[c].Data();
    float* o = outputs[c];
    for (std::int32_t i = 0; i < S; ++i) o[i] += add[i];
  }
  FlushOutgoingEvents();
}

void TCustomVSTModule::ProcessReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) {
  if (!ChannelsGiven(inputs, numInputs()) || !ChannelsGiven(outputs, numOutputs())) return;
  const TProcessAudioEvent handler = FLiveProcessReplacingHandler.Load();
  if (handler.Assigned()) handler(inputs, outputs, sampleFrames);
  FlushOutgoingEvents();
}

void TCustomVSTModule::ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleFrames) {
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

// ---------------------------------------------------------------- handler selection

void TCustomVSTModule::SelectProcessHandlers() {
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

void TCustomVSTModule::SetOnProcess(TProcessAudioEvent e) {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  OnProcess = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetOnProcessReplacing(TProcessAudioEvent e) {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  OnProcessReplacing = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetOnProcessDoubleReplacing(TProcessDoubleEvent e) {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  OnProcessDoubleReplacing = e;
  SelectProcessHandlers();
}

void TCustomVSTModule::SetProcessingMode(TProcessingMode mode) {
  if (mode == ProcessingMode) return;
  ProcessingMode = mode;
  // Buffers before handlers, so a block routine never goes live before its
  // buffers exist.
  if (mode == pmBlockSave) PrepareBlockBuffers();
  std::lock_guard<std::mutex> lock(FHandlerLock);
  SelectProcessHandlers();
}

// ---------------------------------------------------------------- block geometry

void TCustomVSTModule::PrepareBlockBuffers() {
  if (ProcessingMode == pmBlockSave) {
    const std::int32_t N = BlockModeSize;
    const auto resize = [N](auto& set, std::int32_t channels) {
      set.SetLength(std::max<std::int32_t>(channels, 0));
      for (int c = 0; c < set.Length(); ++c) set[c].SetLength(N);
    };
    resize(BlockInBuffers, numInputs());
    resize(BlockOutBuffers, numOutputs());
    resize(BlockInBuffersDouble, numInputs());
    resize(BlockOutBuffersDouble, numOutputs());
    BlockPosition = BlockModeOverlap;
    if (BlockModeSize - BlockModeOverlap > Effect.initialDelay) SetInitialDelay(RequestedInitialDelay);
  } else {
    const auto release = [](auto& set) {
      for (int c = 0; c < set.Length(); ++c) set[c].SetLength(0);
      set.SetLength(0);
    };
    release(BlockInBuffers);
    release(BlockOutBuffers);
    release(BlockInBuffersDouble);
    release(BlockOutBuffersDouble);
    FBlockStateInDouble = false;
  }
}

void TCustomVSTModule::SetBlockModeSize(std::int32_t n) {
  // A size at or below the overlap would leave no new samples per block.
  // (n <= 0 is ignored below, as it always was.)
  if (n > 0 && n <= BlockModeOverlap)
    throw EInvalidOperation(
        Format("Block size %d must be larger than the block overlap %d", static_cast<int>(n),
               static_cast<int>(BlockModeOverlap)));
  if (n > 0) BlockModeSize = n;
  BlockPosition = BlockModeOverlap;
  PrepareBlockBuffers();
}

void TCustomVSTModule::SetBlockModeOverlap(std::int32_t o) {
  if (o < 0) throw EInvalidOperation(Format("Block overlap %d must not be negative", static_cast<int>(o)));
  if (o < BlockModeSize) BlockModeOverlap = o;  // an overlap of the whole block or more is ignored
  if (ProcessingMode == pmBlockSave && BlockModeSize - BlockModeOverlap > Effect.initialDelay)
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

void TCustomVSTModule::HandBlockStateTo(bool toDouble) noexcept {
  if (FBlockStateInDouble == toDouble) return;
  if (toDouble) {
    ConvertSet(BlockInBuffers, BlockInBuffersDouble);
    ConvertSet(BlockOutBuffers, BlockOutBuffersDouble);
  } else {
    ConvertSet(BlockInBuffersDouble, BlockInBuffers);
    ConvertSet(BlockOutBuffersDouble, BlockOutBuffers);
  }
  FBlockStateInDouble = toDouble;
}

// An unusable block state (geometry or buffers written around the writers)
// leaves the outputs as passed, like an unassigned handler. The event is
// loaded for each full block, so a swap during a call takes effect at the
// next block.
template <class T, class Ev>
void TCustomVSTModule::RunBlockSave(T** inputs, T** outputs, std::int32_t sampleFrames,
                                    TDynArray<TDynArray<T>>& in, TDynArray<TDynArray<T>>& out,
                                    const TSharedEvent<Ev>& live) {
  if (sampleFrames < 0 ||
      !BlockStateUsable(in, out, numInputs(), numOutputs(), BlockModeSize, BlockModeOverlap, BlockPosition))
    return;
  HandBlockStateTo(std::is_same_v<T, double>);
  BlockSave(inputs, outputs, sampleFrames, in, out, numInputs(), numOutputs(), BlockModeSize, BlockModeOverlap,
            BlockPosition, [this, &live](T** blockIn, T** blockOut) {
              const Ev event = live.Load();
              if (event.Assigned()) event(blockIn, blockOut, BlockModeSize);
            });
}

void TCustomVSTModule::ProcessBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames) {
  RunBlockSave(inputs, outputs, sampleFrames, BlockInBuffers, BlockOutBuffers, FLiveOnProcess);
}

void TCustomVSTModule::ProcessReplacingBlockSave(float** inputs, float** outputs, std::int32_t sampleFrames) {
  RunBlockSave(inputs, outputs, sampleFrames, BlockInBuffers, BlockOutBuffers, FLiveOnProcessReplacing);
}

void TCustomVSTModule::ProcessDoubleReplacingBlockSave(double** inputs, double** outputs,
                                                       std::int32_t sampleFrames) {
  RunBlockSave(inputs, outputs, sampleFrames, BlockInBuffersDouble, BlockOutBuffersDouble,
               FLiveOnProcessDoubleReplacing);
}

}  // namespace vornel
