// Conversion between the player's interleaved integer PCM and the float
// channels the hosted plug-in processes.
//
// To float: 16-bit v * 2^-15, 24-bit v * 2^-23 (both exact in a float),
// 8-bit (unsigned, 128 is silence) (v - 128) * 2^-7.
// Back: the float clamped to [-1, 1] (NaN gives -1), times 32767, 8388607 or
// 127, rounded to nearest with ties to even. The product is formed in double,
// where it is exact (a float has 24 bits, the scale at most 23), so the
// rounding sees the true value: a float product would itself round first and
// return some values one step off.
#pragma once

#include <cstdint>

#include "framework/DDSPBase.h"

namespace vornel {

// The sample formats the bridge converts; any other bit depth passes through.
inline bool BridgeConvertsBits(std::int32_t bps) noexcept { return bps == 8 || bps == 16 || bps == 24; }

// One interleaved sample, already read as its integer value, to float.
float PcmToFloat(std::int32_t value, std::int32_t bps) noexcept;
// One float back to the integer value of a sample of bps bits.
std::int32_t FloatToPcm(float y, std::int32_t bps) noexcept;

// The float channels of the bridge, kept from call to call: they grow when a
// call needs more channels or frames and are never shrunk, so after the
// first call of a size nothing is allocated.
//
// [main-thread or audio-thread, under the bridge's lock]: one call at a time.
class TBridgeChannels {
 public:
  // Makes room for channels x frames (may allocate), then fills channel c
  // < nch with the samples of channel c and zeroes frames 0 .. frames-1 of
  // every further channel: what a freshly zeroed set would hold.
  void Load(const void* samples, std::int32_t frames, std::int32_t bps, std::int32_t nch, std::int32_t channels);
  // Writes channels 0 .. nch-1 back into the interleaved samples.
  void Store(void* samples, std::int32_t frames, std::int32_t bps, std::int32_t nch) const noexcept;

  // The channel set as the process entries take it (Channels() pointers).
  float** Pointers() noexcept { return ChannelPointers(FChannels); }
  std::int32_t Channels() const noexcept { return FChannels.Length(); }
  std::int32_t Frames() const noexcept { return FFrames; }

 private:
  void Reserve(std::int32_t channels, std::int32_t frames);

  TArrayOfSingleArray FChannels;
  std::int32_t FFrames = 0;  // the length of every channel
};

}  // namespace vornel
