// The block-save engine: turns host calls of any length into blocks of
// exactly N samples that overlap by O samples, for one stream that a host may
// feed in single or double precision.
//
// It owns the block buffers of both precisions, the fill position P and the
// geometry N and O, and keeps them consistent in its own writers: the routine
// runs only while Ready(), and only a writer changes that, so a call checks
// one flag instead of the whole state. A module owns one
// (TCustomVSTModule::BlockEngine) and its property writers forward to it; a
// host or a test can drive one alone.
//
// Threads: RunBlockSave [audio-thread]; every writer [main-thread &
// !processing] (the owning module checks this in test builds). Nothing here
// takes a lock, and RunBlockSave allocates nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/DDSPBase.h"

namespace vornel {

class TBlockSaveEngine {
 public:
  // N 1024, O 0, P 0, no buffers: not ready until Prepare.
  TBlockSaveEngine() noexcept = default;
  TBlockSaveEngine(const TBlockSaveEngine&) = delete;
  TBlockSaveEngine& operator=(const TBlockSaveEngine&) = delete;

  std::int32_t Size() const noexcept { return FSize; }          // N
  std::int32_t Overlap() const noexcept { return FOverlap; }    // O
  std::int32_t Position() const noexcept { return FPosition; }  // P: where the next sample goes
  std::int32_t Inputs() const noexcept { return FInputs; }      // channels prepared
  std::int32_t Outputs() const noexcept { return FOutputs; }
  // Buffers of both precisions hold Inputs() and Outputs() channels of N
  // samples, and 0 <= O < N, 0 <= P < N.
  bool Ready() const noexcept { return FReady; }

  // ---- writers [main-thread & !processing]
  // n > 0: N := n, refused with EInvalidOperation when n <= O (a block must
  // bring new samples); n <= 0 keeps N. Either way P := O. The buffers keep
  // their length: until Prepare the engine is ready only if N is unchanged.
  void SetSize(std::int32_t n);
  // o < 0 is refused with EInvalidOperation; o >= N is ignored. P and the
  // buffers stay.
  void SetOverlap(std::int32_t o);
  // Both precisions' buffers to inputs and outputs channels of N samples
  // (samples that remain stay, new ones are 0), then P := O.
  void Prepare(std::int32_t inputs, std::int32_t outputs);
  // Frees the buffers of both precisions: not ready until the next Prepare.
  void Release() noexcept;
  // Store a number as it is, the way a module's field is written directly;
  // the engine runs again once its state fits.
  void AssignSize(std::int32_t n) noexcept;
  void AssignOverlap(std::int32_t o) noexcept;
  void AssignPosition(std::int32_t p) noexcept;

  // ---- processing [audio-thread]
  // One host call of sampleFrames samples on channel arrays of numInputs and
  // numOutputs channels. Every time the block fills, fire(blockIn, blockOut)
  // runs with the buffers of T's precision (the event writes its output
  // block into blockOut), and the last O input samples are kept. Each pass
  // stores all input channels before it writes any output channel, so inputs
  // and outputs may be the same arrays. Changing precision hands the kept
  // input and the pending output over to the other precision's buffers
  // (widened exactly, or rounded to 32 bits), so the stream runs on.
  // Answers false, touching nothing, when the engine is not ready, the count
  // is negative or the channel counts are not the ones prepared.
  template <class T, class Fire>
  bool RunBlockSave(T** inputs, T** outputs, std::int32_t sampleFrames, std::int32_t numInputs,
                    std::int32_t numOutputs, Fire&& fire);

  // The buffers, as the block events see them.
  const TArrayOfSingleArray& InBuffers() const noexcept { return FIn; }
  const TArrayOfSingleArray& OutBuffers() const noexcept { return FOut; }
  const TArrayOfDoubleArray& InBuffersDouble() const noexcept { return FInDouble; }
  const TArrayOfDoubleArray& OutBuffersDouble() const noexcept { return FOutDouble; }
  // Which precision's buffers hold the stream now.
  bool StreamInDouble() const noexcept { return FStreamInDouble; }

  // One of the engine's numbers seen as a field of its owner: reading gives
  // the number, writing stores it as it is (AssignSize and the others).
  class TField {
   public:
    using TGet = std::int32_t (TBlockSaveEngine::*)() const noexcept;
    using TAssign = void (TBlockSaveEngine::*)(std::int32_t) noexcept;
    TField(TBlockSaveEngine& engine, TGet get, TAssign assign) noexcept
        : FEngine(engine), FGet(get), FAssign(assign) {}
    TField(const TField&) = delete;
    operator std::int32_t() const noexcept { return (FEngine.*FGet)(); }
    TField& operator=(std::int32_t value) noexcept {
      (FEngine.*FAssign)(value);
      return *this;
    }
    TField& operator=(const TField& other) noexcept { return *this = static_cast<std::int32_t>(other); }

   private:
    TBlockSaveEngine& FEngine;
    TGet FGet;
    TAssign FAssign;
  };

 private:
  void Revalidate() noexcept;
  void HandStreamTo(bool toDouble) noexcept;
  template <class T>
  TDynArray<TDynArray<T>>& InSet() noexcept {
    if constexpr (std::is_same_v<T, double>) return FInDouble; else return FIn;
  }
  template <class T>
  TDynArray<TDynArray<T>>& OutSet() noexcept {
    if constexpr (std::is_same_v<T, double>) return FOutDouble; else return FOut;
  }

  std::int32_t FSize = 1024;
  std::int32_t FOverlap = 0;
  std::int32_t FPosition = 0;
  std::int32_t FInputs = 0;
  std::int32_t FOutputs = 0;
  std::int32_t FPreparedSize = 0;  // the length the buffers have; 0 when released
  bool FReady = false;
  bool FStreamInDouble = false;
  TArrayOfSingleArray FIn, FOut;
  TArrayOfDoubleArray FInDouble, FOutDouble;
};

template <class T, class Fire>
bool TBlockSaveEngine::RunBlockSave(T** inputs, T** outputs, std::int32_t sampleFrames, std::int32_t numInputs,
                                    std::int32_t numOutputs, Fire&& fire) {
  if (!FReady || sampleFrames < 0 || numInputs != FInputs || numOutputs != FOutputs) return false;
  HandStreamTo(std::is_same_v<T, double>);
  TDynArray<TDynArray<T>>& in = InSet<T>();
  TDynArray<TDynArray<T>>& out = OutSet<T>();
  const std::int32_t N = FSize, O = FOverlap, S = sampleFrames;
  // Every pass consumes at least one sample, since 0 <= P < N; S = 0 makes
  // one pass that moves nothing.
  std::int32_t pos = 0;
  do {
    const std::int32_t r = S - pos;
    const bool fills = r >= N - FPosition;  // r + P >= N, without the overflow
    const std::int32_t k = fills ? N - FPosition : r;
    if (k > 0) {
      const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(k);
      for (std::int32_t c = 0; c < FInputs; ++c) std::memcpy(in[c].Data() + FPosition, inputs[c] + pos, bytes);
      for (std::int32_t c = 0; c < FOutputs; ++c) std::memcpy(outputs[c] + pos, out[c].Data() + FPosition, bytes);
    }
    pos += k;
    if (!fills) {
      FPosition += k;
    } else {
      fire(ChannelPointers(in), ChannelPointers(out));
      // The last O samples start the next block; the ranges overlap when O > N - O.
      for (std::int32_t c = 0; c < FInputs; ++c)
        std::memmove(in[c].Data(), in[c].Data() + (N - O), sizeof(T) * static_cast<std::size_t>(O));
      FPosition = O;
    }
  } while (pos < S);
  return true;
}

}  // namespace vornel
