// The processing handlers: normal overlap-save filtering, one block with a
// cross-fade from the old filter to the new one after a change, and the soft
// bypass with the filter's latency; each in single and double precision.
//
// Each handler runs the set that is selected when its block starts, whichever
// of them the framework called: after a filter-change block the events still
// name the filter-change handlers until the next change (see VornelVST.h).
// A block takes no lock and allocates nothing.
#include <algorithm>
#include <cstring>

#include "effect/VornelVST.h"

namespace vornel {

namespace {

// One channel through the filter: forward transform, product, inverse
// transform; the filter spectrum carries the rescale by 1/N (see Design).
// output receives N samples.
template <class T, class TFFT>
void FilterChannel(TFFT& fft, const T* filter, T* spectrum, const T* input, T* output) {
  fft.ForwardTransform(spectrum, input);
  MultiplySpectra(filter, spectrum, fft.FFTLengthHalf());
  fft.InverseTransform(spectrum, output);
}

template <class T, class TFFT>
void NormalBlock(TFFT& fft, const T* filter, T* spectrum, T** inputs, T** outputs, int channels) {
  for (int c = 0; c < channels; ++c) FilterChannel(fft, filter, spectrum, inputs[c], outputs[c]);
}

// outputs hold the old filter's output; newOutput the new one's. From
// fadeStart to the end of the block the weight moves linearly from the old
// to the new output; everything is formed in double precision.
template <class T>
void CrossFade(T* output, const T* newOutput, int fadeStart, int frames) {
  const double span = frames - fadeStart;
  for (int l = fadeStart; l < frames; ++l) {
    const double oldWeight = (frames - l) / span;
    const double newWeight = (l - fadeStart) / span;
    output[l] = static_cast<T>(oldWeight * output[l] + newWeight * newOutput[l]);
  }
}

// Output samples M .. 2M-1 of the block receive the input from N - delay on.
template <class T>
void BypassBlock(T** inputs, T** outputs, int channels, int N, int M, int delay) {
  // A delay the block cannot hold is cut to what it can.
  const int start = std::clamp(N - delay, 0, N - M);
  for (int c = 0; c < channels; ++c)
    std::memmove(outputs[c] + M, inputs[c] + start, sizeof(T) * static_cast<std::size_t>(M));
}

}  // namespace

bool TVornelModule::BlockFits(std::int32_t sampleframes) const noexcept {
  // The transforms read and write exactly one block; anything else (or a
  // closed plug-in) leaves the outputs alone.
  return BlockFFT && BlockFFTDouble && sampleframes == BlockFFT->FFTLength() && sampleframes > kFadeStart;
}

std::int32_t TVornelModule::ProcessedChannels() const noexcept {
  return std::max(0, std::min(numInputs(), numOutputs()));
}

// ---------------------------------------------------------------- either precision

// Called by the framework's block routine on the processing thread, with
// blocks of BlockModeSize samples; the arguments after frames are one path's
// objects, arrays, selection, design count and design.
template <class T, class TFFT, class TArray>
void TVornelModule::RunBlock(T** inputs, T** outputs, std::int32_t frames, const std::unique_ptr<TFFT>& fft,
                             TArray& filter, TArray& spectrum, TArray& newOutput,
                             std::atomic<TVornelHandlerSet>& selection, std::atomic<std::uint32_t>& designed,
                             void (TVornelModule::*design)()) {
  if (!BlockFits(frames)) return;
  const int channels = ProcessedChannels();
  switch (BlockSet(selection, designed)) {
    case TVornelHandlerSet::Normal:
      NormalBlock(*fft, filter.Data(), spectrum.Data(), inputs, outputs, channels);
      break;
    case TVornelHandlerSet::FilterChange:
      // The old filter into the outputs, the new one into newOutput, then the fade.
      NormalBlock(*fft, filter.Data(), spectrum.Data(), inputs, outputs, channels);
      (this->*design)();
      for (int c = 0; c < channels; ++c) {
        FilterChannel(*fft, filter.Data(), spectrum.Data(), inputs[c], newOutput.Data());
        CrossFade(outputs[c], newOutput.Data(), kFadeStart, frames);
      }
      // The selection alone says what the next block runs; the processing
      // thread writes no event.
      FinishFilterChange(selection, designed);
      break;
    case TVornelHandlerSet::Bypass:
      BypassBlock(inputs, outputs, channels, frames, fft->FFTLengthHalf(), InitialDelay());
      break;
  }
}

// ---------------------------------------------------------------- single precision

void TVornelModule::VST2ModuleProcess(float** inputs, float** outputs, std::int32_t sampleframes) {
  RunSingleBlock(inputs, outputs, sampleframes);
}
void TVornelModule::VST2ModuleProcessFilterChange(float** inputs, float** outputs, std::int32_t sampleframes) {
  RunSingleBlock(inputs, outputs, sampleframes);
}
void TVornelModule::VST2ModuleProcessBypass(float** inputs, float** outputs, std::int32_t sampleframes) {
  RunSingleBlock(inputs, outputs, sampleframes);
}

void TVornelModule::RunSingleBlock(float** inputs, float** outputs, std::int32_t frames) {
  RunBlock(inputs, outputs, frames, BlockFFT, FilterSpectrum, SignalSpectrum, TimeBuffer, FSingleSet, FDesignedCount,
           &TVornelModule::DesignFilter);
}

// ---------------------------------------------------------------- double precision

void TVornelModule::VSTModuleProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t sampleframes) {
  RunDoubleBlock(inputs, outputs, sampleframes);
}
void TVornelModule::VSTModuleProcessDoubleReplacingFilterChange(double** inputs, double** outputs,
                                                                std::int32_t sampleframes) {
  RunDoubleBlock(inputs, outputs, sampleframes);
}
void TVornelModule::VSTModuleProcessDoubleReplacingBypass(double** inputs, double** outputs,
                                                          std::int32_t sampleframes) {
  RunDoubleBlock(inputs, outputs, sampleframes);
}

// The double path keeps its own filter and its own selection: its filter is
// redesigned by its own next block after a change, however many
// single-precision blocks ran in between.
void TVornelModule::RunDoubleBlock(double** inputs, double** outputs, std::int32_t frames) {
  RunBlock(inputs, outputs, frames, BlockFFTDouble, FilterSpectrumDouble, SignalSpectrumDouble, TimeBufferDouble,
           FDoubleSet, FDesignedCountDouble, &TVornelModule::DesignFilterDouble);
}

}  // namespace vornel
